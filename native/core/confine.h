#pragma once
// Project confinement and the rules for new names: every file command checks with these before
// it touches the disk, and the texts travel unchanged to the page.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace zr {

// Service folders and files that the application never creates, touches or reports.
inline constexpr std::array<std::string_view, 6> SERVICE_NAMES = {
    ".git", "dist", ".next", ".turbo", ".DS_Store", "node_modules"};

bool is_service_name(std::string_view name);

// The canonical project folder, when it exists, is a folder and lies inside the home folder.
Result<std::filesystem::path> existing_inside_home(const std::string& root);

// The name trimmed of Unicode white space, when it may name a new item.
Result<std::string> valid_name(const std::string& name);

// The relative path with "/" between its segments, separators doubled and "." dropped.
Result<std::string> valid_rel(const std::string& rel);

struct Resolved {
  std::filesystem::path root;  // canonical project folder
  std::filesystem::path item;  // canonical item
  // The entry the path names: its folder resolved, its last segment kept, so that a symbolic
  // link is the link itself and never what it points to.
  std::filesystem::path entry;
};

// An existing item inside the project, other than the project folder and service folders.
Result<Resolved> resolve_existing(const std::string& root, const std::string& rel);

// The project-relative text of a path under a canonical project folder; nothing outside it or
// under a service name.
std::optional<std::string> rel_under(const std::filesystem::path& root,
                                     const std::filesystem::path& path);

}  // namespace zr
