#pragma once
// The operating system's own facilities behind the native services: one implementation per
// platform (system_linux.cpp, system_mac.mm). Called from worker threads (host requests) and from
// the event-loop thread (file commands); each function is safe from either.

#include <filesystem>
#include <optional>
#include <string>

#include "core/result.h"

namespace zr::shell {

Status trash_item(const std::filesystem::path& item);

Result<std::optional<std::string>> keychain_get(const std::string& key);
Status keychain_set(const std::string& key, const std::string& value);
Status keychain_delete(const std::string& key);

Status reveal_item(const std::filesystem::path& item);
Status open_url(const std::string& url);
Status open_with_app(const std::string& app, const std::filesystem::path& item);

}  // namespace zr::shell
