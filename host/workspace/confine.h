#pragma once
// The host confines the window's paths with the application's own rules and texts
// (core/confine.h, core/home.h); these are the two cases the application's file commands do not
// have: listing the project folder itself, and saving a file that may be new.

#include <filesystem>
#include <string>

#include "base/module.h"
#include "core/confine.h"
#include "core/home.h"

namespace zhost {

using zr::existing_inside_home;
using zr::inside_home;
using zr::is_inside;
using zr::is_service_name;
using zr::valid_name;
using zr::valid_rel;

// An existing item of the project, or the project folder itself for "" when `allow_root`.
Result<std::filesystem::path> resolve_in_project(const std::filesystem::path& root,
                                                 const std::string& rel, bool allow_root);

// Where to save a file of the project: its folder must exist inside the project; the file may
// be new. An existing link is written through and must stay inside the project.
Result<std::filesystem::path> resolve_for_write(const std::filesystem::path& root,
                                                const std::string& rel);

}  // namespace zhost
