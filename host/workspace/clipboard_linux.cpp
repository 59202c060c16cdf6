// Wayland's wl-copy, else X11's xclip or xsel.
#include <cstdlib>

#include "workspace/clipboard.h"

namespace zhost {

// Wayland's tool is tried first, then xclip and xsel when an X display is set. The first tool that
// succeeds ends the search, and otherwise the error reports the last tool's failure.
Status copy_to_clipboard(const std::string& text) {
  std::vector<std::vector<std::string>> tools;
  if (std::getenv("WAYLAND_DISPLAY")) tools.push_back({"wl-copy"});
  if (std::getenv("DISPLAY")) {
    tools.push_back({"xclip", "-selection", "clipboard"});
    tools.push_back({"xsel", "--clipboard", "--input"});
  }
  if (tools.empty()) return fail("нет графического сеанса с буфером обмена");
  // Placeholder error, always replaced by the first attempt because the list is not empty here.
  Status last = fail("");
  for (const auto& tool : tools) {
    last = pipe_to_command(tool, text);
    if (last.ok()) return last;
  }
  return fail("нет программы буфера обмена (wl-copy, xclip или xsel): " + last.error());
}

}  // namespace zhost
