#pragma once
// An application on the user's server: every publication is a fresh folder under
// `<folder>/releases`, installed and built there, and `<folder>/current` is a link that moves to
// it only once it is ready, so the running version stays until the new one replaces it. pm2 runs
// the application from `current`.
//
// Each step is a fixed script run with `sh -c`; the folder, the release and the application's
// name reach it as positional parameters.

#include <chrono>
#include <string>

#include "base/module.h"

namespace zhost::publish {

// The name pm2 knows the application by: package.json's "name" without its scope, else the
// project's name, cut to Latin letters, digits, "-", "_" and "."; "app" when nothing is left.
std::string pm2_name(const Project& project);

// `npm ci` needs a lock file; without one the server resolves with `npm install`.
bool has_lock_file(const Project& project);

// A release folder's name: the time of publishing, so that names sort in the order of releases.
std::string release_name(std::chrono::system_clock::time_point at);

// The server's tools and the folder, checked before anything is uploaded: prints "zr-no-rsync",
// "zr-no-npm", "zr-no-pm2" for what is missing, "zr-not-app" when the folder holds other files
// (a site a web server may show: sources must not land there), else makes the release folder.
std::string app_prepare_command(const std::string& folder, const std::string& release);

// `npm ci` (or `npm install`) in the release folder.
std::string app_install_command(const std::string& folder, const std::string& release, bool ci);

// `npm run build` in the release folder.
std::string app_build_command(const std::string& folder, const std::string& release);

// Moves `current` to the release with one rename, then reloads the application in pm2 (or
// starts it the first time with `npm start` in `current`) and saves pm2's list. Should pm2
// refuse, `current` goes back to the previous release. Older releases but the previous one are
// removed. Prints "zr-not-saved" when `pm2 save` failed.
std::string app_switch_command(const std::string& folder, const std::string& release,
                               const std::string& name);

// Removes a release that failed before it went live.
std::string app_discard_command(const std::string& folder, const std::string& release);

}  // namespace zhost::publish
