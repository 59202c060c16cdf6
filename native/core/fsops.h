#pragma once
// File operations inside a project folder.

#include <filesystem>
#include <string>

#include "core/result.h"

namespace zr {

class Platform;

Result<std::string> fs_create(Platform& platform, const std::string& root, const std::string& dir,
                              const std::string& name, bool folder);
Result<std::string> fs_rename(Platform& platform, const std::string& root, const std::string& rel,
                              const std::string& name, bool overwrite);
Status fs_trash(Platform& platform, const std::string& root, const std::string& rel);

// Moves the item (a symbolic link itself, never its target) to the Trash; when the Trash refuses,
// deletes it for good.
Status trash_or_remove(Platform& platform, const std::filesystem::path& path);

}  // namespace zr
