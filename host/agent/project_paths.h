#pragma once
// Where the agent's tools may look and write: inside the project folder only, with symbolic
// links followed and checked, and never inside a service folder for writing. The texts match the
// native layer's file operations.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/module.h"

namespace zhost::agent {

namespace fs = std::filesystem;

bool is_service_name(std::string_view name);

// The model's path as a project-relative path with "/" between segments: relative (either
// separator), or absolute but inside the project. Empty for the project folder itself.
Result<std::string> normalize_rel(const fs::path& root, const std::string& path);

// An existing item inside the project.
Result<fs::path> existing_in_project(const fs::path& root, const std::string& path);

// The file a write goes to: every folder on the way is inside the project and no service folder
// (checked after links are followed); the file is not a folder. With `create_folders` missing
// folders are made, else they only have to be creatable.
Result<fs::path> writable_in_project(const fs::path& root, const std::string& path,
                                     bool create_folders);

// The project-relative form of a path inside the project ("" for the root itself).
std::string rel_of(const fs::path& root, const fs::path& inside);

}  // namespace zhost::agent
