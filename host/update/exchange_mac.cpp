/*
 * Swaps two paths in one step with renamex_np and RENAME_SWAP. On failure the error carries the
 * errno text.
 */
#include <cerrno>
#include <cstring>

#include <stdio.h>

#include "update/app_folder.h"

namespace zhost::update {

Status exchange_paths(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (::renamex_np(a.c_str(), b.c_str(), RENAME_SWAP) != 0)
    return fail(std::string("не удалось заменить папку приложения: ") + std::strerror(errno));
  return {};
}

}  // namespace zhost::update
