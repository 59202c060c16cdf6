#pragma once
// Starting another program for the user: an editor, a terminal, the file manager, a browser.

#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"

namespace zr {

// Starts `argv[0]` (looked up in PATH) in a session of its own, so that it outlives this
// application, and never waits for it. Fails with the system's text when it cannot be started,
// as when it is not installed.
Status launch_detached(const std::vector<std::string>& argv, const std::filesystem::path& cwd = {});

}  // namespace zr
