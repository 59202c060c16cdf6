#include <cstdlib>

#include "base/paths.h"

namespace zhost {

std::filesystem::path data_dir() {
  // A relative XDG_DATA_HOME is invalid and must be ignored.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::filesystem::path base =
      xdg && *xdg == '/' ? std::filesystem::path(xdg) : home_dir() / ".local" / "share";
  return base / "ri.zorevo.desktop";
}

}  // namespace zhost
