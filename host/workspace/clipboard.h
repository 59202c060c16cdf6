#pragma once
// The system clipboard, for the chat's "copy" buttons: one implementation per platform
// (clipboard_linux.cpp, clipboard_mac.cpp), each handing the text to the system's own tool.

#include <string>
#include <vector>

#include "base/module.h"

namespace zhost {

Status copy_to_clipboard(const std::string& text);

// Runs `argv` with `text` on its standard input; fails with a text when it cannot be started or
// does not succeed.
Status pipe_to_command(const std::vector<std::string>& argv, const std::string& text);

}  // namespace zhost
