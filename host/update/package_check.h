#pragma once
// What ties a downloaded package to the signed manifest that offered it: its size and SHA-256
// (so that another package signed by the same key, an older one say, cannot be swapped in), and
// the version the package names in its file "version", when it has one.

#include <filesystem>
#include <string>

#include "base/module.h"
#include "update/manifest.h"

namespace zhost::update {

// Whether the manifest says enough about the package to install it from inside.
Status pinned(const Package& package);

// The downloaded file against the manifest's size and hash.
Status check_download(const std::filesystem::path& file, const Package& package);

// The unpacked package against the manifest's version.
Status check_version(const std::filesystem::path& unpacked, const std::string& version);

}  // namespace zhost::update
