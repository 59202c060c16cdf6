#include "core/cloexec_fd.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zr {

namespace {

// Sets the flags on a fresh descriptor, or closes it and keeps the errno of the failure.
int with_flags(int fd, bool nonblocking) {
  if (fd < 0) return fd;
  const bool ok = ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0 &&
                  (!nonblocking || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) == 0);
  if (ok) return fd;
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return -1;
}

}  // namespace

int pipe_cloexec(int fds[2]) {
  if (::pipe(fds) != 0) return -1;
  if (with_flags(fds[0], false) < 0) {
    const int saved = errno;
    ::close(fds[1]);
    errno = saved;
    return -1;
  }
  if (with_flags(fds[1], false) < 0) {
    const int saved = errno;
    ::close(fds[0]);
    errno = saved;
    return -1;
  }
  return 0;
}

int socket_cloexec(int domain, int type, int protocol, bool nonblocking) {
  const int fd = with_flags(::socket(domain, type, protocol), nonblocking);
  if (fd >= 0) {
    // A peer that goes away must give EPIPE, not a signal that ends the process.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
  }
  return fd;
}

int accept_cloexec(int listening) {
  const int fd = with_flags(::accept(listening, nullptr, nullptr), false);
  if (fd >= 0) {
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
  }
  return fd;
}

}  // namespace zr
