/*
 * On Linux the close-on-exec and non-blocking flags are passed to the creating call itself, so a
 * process forked meanwhile on another thread never inherits the descriptor.
 */
#include "core/cloexec_fd.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zr {

int pipe_cloexec(int fds[2]) { return ::pipe2(fds, O_CLOEXEC); }

int socket_cloexec(int domain, int type, int protocol, bool nonblocking) {
  return ::socket(domain, type | SOCK_CLOEXEC | (nonblocking ? SOCK_NONBLOCK : 0), protocol);
}

int accept_cloexec(int listening) { return ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC); }

}  // namespace zr
