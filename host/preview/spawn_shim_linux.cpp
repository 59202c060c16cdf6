/*
 * Linux spawn helpers: the child closes every descriptor from 4 up, and a fixed PATH stands in for
 * an empty one.
 */
#include "preview/spawn_shim.h"

namespace zhost::preview {

void close_inherited_fds(posix_spawn_file_actions_t& actions, short&) {
  posix_spawn_file_actions_addclosefrom_np(&actions, 4);
}

std::string dev_search_path(const char* inherited) {
  return inherited && *inherited ? inherited : "/usr/local/bin:/usr/bin:/bin";
}

}  // namespace zhost::preview
