#pragma once
// Files the host stores are replaced whole: written to a temporary file beside the target,
// flushed to disk, then renamed over it, so a kill at any moment leaves the old or the new
// content and never a torn file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/module.h"

namespace zhost {

// Creates missing parent folders. `mode` applies to a new file; an existing file keeps its
// permission bits.
Status write_atomic(const std::filesystem::path& target, std::string_view data,
                    unsigned mode = 0644);
Status write_json_atomic(const std::filesystem::path& target, const json& value);

// The whole file; fails with the system's text. `limit` refuses larger files with "файл
// больше N МБ" before reading them.
Result<std::string> read_file(const std::filesystem::path& path,
                              std::uintmax_t limit = UINTMAX_MAX);
// A JSON file; a missing file gives `fallback`, an unreadable one too (logged), and one that is
// not JSON is set aside as damaged (base/stored_damage.h) before `fallback` is given.
json read_json_or(const std::filesystem::path& path, json fallback);

// The system's description of the current errno.
std::string system_error_text(int err);

}  // namespace zhost
