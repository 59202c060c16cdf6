#pragma once
// The platform details of starting the dev server: closing descriptors the child must not
// inherit, and the search path (an application started from the Dock has a bare PATH, without
// the folders where Node lives).

#include <spawn.h>

#include <string>

namespace zhost::preview {

// Makes the child start with nothing open beyond descriptors 0 to 3.
void close_inherited_fds(posix_spawn_file_actions_t& actions, short& flags);

// The PATH the dev server runs with.
std::string dev_search_path(const char* inherited);

}  // namespace zhost::preview
