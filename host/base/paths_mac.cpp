/*
 * On macOS, the data folder sits under the user's Application Support folder.
 */
#include "base/paths.h"

namespace zhost {

std::filesystem::path data_dir() {
  // No environment variable is consulted here, unlike the Linux version.
  return home_dir() / "Library" / "Application Support" / "ri.zorevo.desktop";
}

}  // namespace zhost
