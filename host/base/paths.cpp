/*
 * Places the default projects folder directly under the user's home folder.
 */
#include "base/paths.h"

namespace zhost {

// Takes home_dir from core/home.h, so it follows the same home folder.
std::filesystem::path projects_dir() { return home_dir() / "Zezodo"; }

}  // namespace zhost
