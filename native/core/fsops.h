#pragma once
// File operations inside a project folder.

#include <string>

#include "core/result.h"

namespace zr {

class Platform;

Result<std::string> fs_create(Platform& platform, const std::string& root, const std::string& dir,
                              const std::string& name, bool folder);
Result<std::string> fs_rename(Platform& platform, const std::string& root, const std::string& rel,
                              const std::string& name, bool overwrite);
Status fs_trash(Platform& platform, const std::string& root, const std::string& rel);

}  // namespace zr
