#include <cerrno>
#include <csignal>
#include <ctime>

#include <pthread.h>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/atomic_file.h"
#include "core/cloexec_fd.h"
#include "workspace/clipboard.h"

extern char** environ;

namespace zhost {

Status pipe_to_command(const std::vector<std::string>& argv, const std::string& text) {
  int fds[2];
  if (zr::pipe_cloexec(fds) != 0) return fail(system_error_text(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  // The tool must not write into our standard output, which is the protocol.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  if (rc != 0) {
    ::close(fds[1]);
    return fail(system_error_text(rc));
  }
  // A tool that exits without reading must not end this process with SIGPIPE: the signal is
  // held back on this thread while writing and a pending one is taken away afterwards.
  sigset_t pipe_only, previous;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &previous);
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fds[1], p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  ::close(fds[1]);
  if (left > 0) {
    const timespec now{0, 0};
    while (sigtimedwait(&pipe_only, nullptr, &now) == SIGPIPE) {}
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  if (left > 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return fail(argv[0] + " не принял текст");
  return {};
}

}  // namespace zhost
