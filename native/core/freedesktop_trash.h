#pragma once
// The user's Trash as desktops on Linux and other free systems keep it: the item goes to
// files/ in the home Trash and a .trashinfo file in info/ says where it came from and when.

#include <filesystem>

#include "core/result.h"

namespace zr {

// $XDG_DATA_HOME/Trash, else ~/.local/share/Trash; empty when neither can be known.
std::filesystem::path home_trash_dir();

// Moves the entry (a link itself, never its target) into the home Trash: renamed where it can
// be, copied and then deleted when it lies on another file system.
Status move_to_home_trash(const std::filesystem::path& item);

}  // namespace zr
