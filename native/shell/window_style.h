#pragma once

class QWidget;

namespace zr::shell {

// macOS: the title bar is transparent and overlaid on the page, its title hidden (the page keeps
// room for the window buttons). Elsewhere the system's own title bar stays.
void style_main_window(QWidget* window);

}  // namespace zr::shell
