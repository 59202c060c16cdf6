/*
 * Tries an atomic rename that refuses to replace the destination, and falls back to a plain rename
 * only for ENOTSUP or EINVAL.
 */
#include <stdio.h>

#include <cerrno>

#include "core/rename_exclusive.h"

namespace zr {

int rename_exclusive(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renamex_np(from.c_str(), to.c_str(), RENAME_EXCL) == 0) return 0;
  if (errno != ENOTSUP && errno != EINVAL) return errno;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace zr
