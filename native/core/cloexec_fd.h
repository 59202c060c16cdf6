#pragma once
// Descriptors that child processes must not inherit: created close-on-exec in one step where the
// system can (Linux), and marked right after creation where it cannot (macOS).

namespace zr {

// Like pipe(2); 0 or -1 with errno set.
int pipe_cloexec(int fds[2]);
// Like socket(2), optionally non-blocking; the descriptor or -1 with errno set.
int socket_cloexec(int domain, int type, int protocol, bool nonblocking = false);
// Like accept(2) without the peer's address; the descriptor or -1 with errno set.
int accept_cloexec(int listening);

}  // namespace zr
