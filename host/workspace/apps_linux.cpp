// On Linux the allow-listed names map to these commands; an application counts as installed
// when one of its commands is on the search path.
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include <unistd.h>

#include "workspace/apps.h"

namespace zhost {

namespace {

// Each candidate's id is both the allow-list name and the shown name; its commands are tried in
// order, and the first one found on the search path marks the application as installed.
struct Candidate {
  const char* id;
  std::initializer_list<const char*> commands;
  bool terminal;
};

const Candidate kCandidates[] = {
    {"Visual Studio Code", {"code"}, false},
    {"Cursor", {"cursor"}, false},
    {"Zed", {"zed", "zeditor"}, false},
    {"Windsurf", {"windsurf"}, false},
    {"WebStorm", {"webstorm", "webstorm.sh"}, false},
    {"Sublime Text", {"subl", "sublime_text"}, false},
    {"Warp", {"warp-terminal", "warp"}, true},
    {"Ghostty", {"ghostty"}, true},
    {"Terminal", {"x-terminal-emulator", "gnome-terminal", "konsole", "xfce4-terminal"}, true},
};

// Splits PATH on ':' and skips empty segments, falling back to three standard folders when PATH is
// unset. It is true at the first folder holding an executable of that name, e.g. PATH "/a::/b"
// checks /a/code, then /b/code.
bool on_path(std::string_view command) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!dirs.empty()) {
    auto colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    if (!dir.empty()) {
      std::filesystem::path candidate = std::filesystem::path(dir) / command;
      if (::access(candidate.c_str(), X_OK) == 0) return true;
    }
    // The last segment has no colon after it, so the loop stops once that segment is checked.
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return false;
}

}  // namespace

std::vector<AppInfo> installed_apps() {
  std::vector<AppInfo> apps;
  // The file manager entry needs xdg-open and, when present, is listed first.
  if (on_path("xdg-open")) apps.push_back({"finder", "Файлы", false, true});
  for (const auto& c : kCandidates) {
    for (const char* command : c.commands) {
      if (on_path(command)) {
        apps.push_back({c.id, c.id, c.terminal, false});
        // Stopping at the first command found lists an application once, even when it has several
        // commands.
        break;
      }
    }
  }
  return apps;
}

}  // namespace zhost
