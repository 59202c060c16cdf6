#pragma once
// What of a project goes to the server. A site: the output folder of its build when it has a
// `build` script, else the project itself. An application: its sources, built and run on the
// server. Service folders, the preview's exports and the project's keys (.env files) never go;
// an application takes `.env.production` alone, the environment it is meant to run with.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/module.h"

namespace zhost::publish {

// A site is files a web server shows as they are; an application is a Node.js server that runs
// on the server under pm2.
enum class ProjectKind { site, app };

// An application when package.json has a `start` script, or when it depends on a framework with
// a server part (Next.js, Nuxt) and no static build (dist, out or build with an index.html) lies
// in the project. Everything else, a project without package.json included, is a site.
ProjectKind project_kind(const std::filesystem::path& root);

// The project's package.json as an object; empty when it is missing or does not parse.
json package_json(const std::filesystem::path& root);

// True when package.json has a "build" script.
bool has_build_script(const std::filesystem::path& root);

// True when package.json has a "start" script.
bool has_start_script(const std::filesystem::path& root);

// The folder a finished build leaves: dist, build or out, the first that exists.
Result<std::filesystem::path> build_output(const std::filesystem::path& root);

// The paths under `folder` to upload, relative, "/" between segments; folders come before
// what they hold. `project` is true when `folder` is the project itself (exports count there).
// Fails when there is no index.html at the top.
Result<std::vector<std::string>> site_files(const std::filesystem::path& folder, bool project);

// An application's sources to upload, in the same form. Fails without package.json.
Result<std::vector<std::string>> app_files(const std::filesystem::path& root);

// The only keys file an application takes along.
inline constexpr const char* kAppEnvFile = ".env.production";

}  // namespace zhost::publish
