#pragma once
// The folder the application runs from and its replacement by a verified package. Only a
// self-contained folder (it holds the file "update-in-place") is replaced from inside; an
// installation from a system package is left to the package manager.

#include <filesystem>
#include <optional>
#include <string>

#include "base/module.h"

namespace zhost::update {

// The folder of the running host when it may be replaced from inside, else nothing.
std::optional<std::filesystem::path> self_contained_folder();

// Unpacks the .tar.gz `package` beside `folder` and exchanges the two in one step, so the folder
// is at every moment either the old application or the new one. The old one is then removed. A
// package that names a version other than `version` is refused.
Status replace_folder(const std::filesystem::path& folder, const std::filesystem::path& package,
                      const std::string& version);

// Swaps two paths atomically (renameat2 on Linux, renamex_np on macOS).
Status exchange_paths(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace zhost::update
