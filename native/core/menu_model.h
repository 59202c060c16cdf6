#pragma once
// The application menu as data: the shell turns it into native menus, the core handles choices.

#include <string>
#include <string_view>
#include <vector>

namespace zr {

class CloseGuard;
class Platform;
class Zoom;

// Standard items keep the platform's own behaviour and shortcut.
enum class SystemItem {
  Services,
  Hide,
  HideOthers,
  ShowAll,
  CloseWindow,
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  FullScreen,
  Minimize,
  Maximize,
};

struct MenuEntry {
  enum class Kind { Custom, System, Separator } kind;
  std::string id;  // custom items
  std::string label;
  std::string shortcut;  // "CmdOrCtrl+…", or empty
  SystemItem system{};   // system items
};

struct Menu {
  enum class Role { Plain, Window, Help } role;
  std::string title;
  std::vector<MenuEntry> entries;
};

// The maker's web site shown in the help menu's "Сайт …" item (a build setting).
inline constexpr std::string_view kSiteDomain = "zorevo.ri";

// Whether a standard item means anything on this kind of system: hiding the application,
// hiding the others and the services menu exist only where there is an application menu (on
// Linux "Скрыть" would only minimize, which "Свернуть" already does).
bool system_item_exists(SystemItem which, bool mac);

// Menus 1 to 6, left to right.
std::vector<Menu> build_menu();

// A chosen item: quit through the close guard, zoom natively, everything else to the page.
void on_menu_event(std::string_view id, const CloseGuard& guard, Zoom& zoom, Platform& platform);

}  // namespace zr
