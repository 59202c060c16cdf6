#pragma once
// Downloads over http(s) only, with a size limit.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "base/module.h"

namespace zhost::update {

Result<std::string> fetch_text(const std::string& url, std::size_t max_bytes);

// `started` gets the announced length (0 when unknown) before the first chunk; `chunk` the
// length of each piece written.
Status fetch_to_file(const std::string& url, const std::filesystem::path& file,
                     std::size_t max_bytes, const std::function<void(std::int64_t)>& started,
                     const std::function<void(std::size_t)>& chunk);

}  // namespace zhost::update
