/*
 * Copies text by piping it to pbcopy through pipe_to_command.
 */
#include "workspace/clipboard.h"

namespace zhost {

Status copy_to_clipboard(const std::string& text) {
  return pipe_to_command({"/usr/bin/pbcopy"}, text);
}

}  // namespace zhost
