/*
 * macOS spawn helpers: descriptors close by default, and common Node folders join PATH.
 */
#include <string_view>

#include "preview/spawn_shim.h"

namespace zhost::preview {

void close_inherited_fds(posix_spawn_file_actions_t&, short& flags) {
  flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
}

std::string dev_search_path(const char* inherited) {
  std::string path = inherited && *inherited ? inherited : "/usr/bin:/bin";
  for (std::string_view dir : {"/usr/local/bin", "/opt/homebrew/bin"}) {
    // Colons around both sides match whole entries only, so "/usr/local/bin2" does not count;
    // /opt/homebrew/bin is prepended last and ends up first.
    if ((":" + path + ":").find(":" + std::string(dir) + ":") == std::string::npos) {
      path = std::string(dir) + ":" + path;
    }
  }
  return path;
}

}  // namespace zhost::preview
