/*
 * Swaps two paths in one step with renameat2 and RENAME_EXCHANGE, called through syscall. On
 * failure the error carries the errno text.
 */
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "update/app_folder.h"

namespace zhost::update {

Status exchange_paths(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0)
    return fail(std::string("не удалось заменить папку приложения: ") + std::strerror(errno));
  return {};
}

}  // namespace zhost::update
