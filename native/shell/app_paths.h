#pragma once
// Folders the application uses, per platform.

#include <filesystem>
#include <optional>

namespace zr::shell {

// The folder that holds host.log: ~/Library/Logs/<bundle id> on macOS, the XDG state folder
// ($XDG_STATE_HOME, else ~/.local/state) joined with the bundle id elsewhere.
std::optional<std::filesystem::path> log_dir();

// Where the application keeps its own data (the pages' local storage among it).
std::filesystem::path data_dir();

// The resource folder: Contents/Resources in the macOS bundle, <prefix>/share/zorevo-ri next to
// an installed or built executable elsewhere.
std::optional<std::filesystem::path> resource_dir();

// The running executable.
std::optional<std::filesystem::path> executable_path();

}  // namespace zr::shell
