/*
 * An empty style_main_window, so every platform handled here keeps its system's own title bar.
 */
#include "shell/window_style.h"

namespace zr::shell {

void style_main_window(QWidget*) {}

}  // namespace zr::shell
