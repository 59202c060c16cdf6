#pragma once
// What of a project goes to the server: the output folder of its build when it has a `build`
// script, else the project itself as a static site. Service folders, the preview's exports and
// the project's keys (.env files) never go.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/module.h"

namespace zhost::publish {

// True when package.json has a "build" script.
bool has_build_script(const std::filesystem::path& root);

// True when package.json has a "start" script: a server part that the site's files alone
// would not run.
bool has_server_part(const std::filesystem::path& root);

// The folder a finished build leaves: dist, build or out, the first that exists.
Result<std::filesystem::path> build_output(const std::filesystem::path& root);

// The paths under `folder` to upload, relative, "/" between segments; folders come before
// what they hold. `project` is true when `folder` is the project itself (exports count there).
// Fails when there is no index.html at the top.
Result<std::vector<std::string>> site_files(const std::filesystem::path& folder, bool project);

}  // namespace zhost::publish
