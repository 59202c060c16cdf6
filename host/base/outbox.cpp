/*
 * Writes each message as one line under a mutex, looping over partial writes. On a write error the
 * rest of the line is dropped.
 */
#include "base/outbox.h"

#include <cerrno>

#include <unistd.h>

#include "core/json_line.h"

namespace zhost {

void FdOutbox::send(const json& message) {
  std::string line = zr::to_line(message);
  line += '\n';
  std::lock_guard lock(mutex_);
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace zhost
