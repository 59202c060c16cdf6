#pragma once
// Where the host keeps its data, and the user's home folder.

#include <filesystem>

#include "core/home.h"

namespace zhost {

// HOME, else USERPROFILE: the same home folder the application confines paths to.
using zr::home_dir;

// The application's data folder named after the bundle identifier "ri.zorevo.desktop":
// $XDG_DATA_HOME (or ~/.local/share) on Linux, ~/Library/Application Support on macOS.
std::filesystem::path data_dir();

// The default folder of new projects, ~/Zezodo.
std::filesystem::path projects_dir();

}  // namespace zhost
