#pragma once
// Turns the menu model into the window's native menu bar.

#include <QString>

#include <functional>
#include <string>

class QMainWindow;
class QWebEngineView;

namespace zr::shell {

// Builds menus 1 to 6 on the window's menu bar; every custom item calls `on_choice` with its id.
void install_menu(QMainWindow* window, QWebEngineView* view,
                  std::function<void(const std::string&)> on_choice);

// "CmdOrCtrl+Shift+N" in the form Qt reads ("Ctrl" is Command on macOS).
QString qt_shortcut(const std::string& shortcut);

}  // namespace zr::shell
