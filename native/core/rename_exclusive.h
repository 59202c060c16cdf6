#pragma once

#include <filesystem>

namespace zr {

// Renames without replacing an item that appeared at the destination in the meantime. Falls
// back to a plain rename where the file system cannot promise that. Returns 0 or an errno value.
int rename_exclusive(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace zr
