// On macOS an application is installed when its bundle is in one of the Applications folders.
#include <filesystem>

#include "base/paths.h"
#include "workspace/apps.h"

namespace zhost {

namespace {

struct Candidate {
  const char* id;
  const char* bundle;
  bool terminal;
};

// Terminal's bundle path includes the Utilities subfolder, so it is looked for inside each
// folder's Utilities.
const Candidate kCandidates[] = {
    {"Visual Studio Code", "Visual Studio Code.app", false},
    {"Cursor", "Cursor.app", false},
    {"Zed", "Zed.app", false},
    {"Windsurf", "Windsurf.app", false},
    {"WebStorm", "WebStorm.app", false},
    {"Sublime Text", "Sublime Text.app", false},
    {"Warp", "Warp.app", true},
    {"iTerm", "iTerm.app", true},
    {"Ghostty", "Ghostty.app", true},
    {"Terminal", "Utilities/Terminal.app", true},
};

// Looks in /Applications, then /System/Applications, then the home folder's Applications. An error
// from exists is caught in ec and counts as not found.
bool installed(const char* bundle) {
  std::error_code ec;
  for (const std::filesystem::path& folder :
       {std::filesystem::path("/Applications"), std::filesystem::path("/System/Applications"),
        home_dir() / "Applications"}) {
    if (std::filesystem::exists(folder / bundle, ec)) return true;
  }
  return false;
}

}  // namespace

std::vector<AppInfo> installed_apps() {
  // Finder is always listed first without any check, unlike the other candidates.
  std::vector<AppInfo> apps = {{"finder", "Finder", false, true}};
  for (const auto& c : kCandidates)
    if (installed(c.bundle)) apps.push_back({c.id, c.id, c.terminal, false});
  return apps;
}

}  // namespace zhost
