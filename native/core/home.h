#pragma once
// The user's home folder and the component-wise "inside" test that confines every path the page
// or the agent host names.

#include <filesystem>
#include <optional>

#include "core/result.h"

namespace zr {

// HOME, else USERPROFILE, each only when it is valid UTF-8; else the empty path.
std::filesystem::path home_dir();

// The real path of an existing item: absolute, links resolved. Fails with the system's text; a
// path holding a NUL byte names no item (the system would silently cut it there).
Result<std::filesystem::path> real_path(const std::filesystem::path& path);

// Whole components, never characters: /Users/me2 is not inside /Users/me; a path is inside itself.
bool is_inside(const std::filesystem::path& item, const std::filesystem::path& folder);

// The canonical path of an existing item inside the home folder, or nothing.
std::optional<std::filesystem::path> inside_home(const std::filesystem::path& path);

// The system's description of an errno value.
std::string system_text(int err);

}  // namespace zr
