/*
 * Starts a program for the user in a new session, with every signal set back to its default and
 * none blocked, optionally in another working folder. A detached thread waits for the child so
 * that its exit is collected without the caller waiting.
 */
#include "core/launch.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "core/home.h"
#include "core/threads.h"

extern char** environ;

namespace zr {

Status launch_detached(const std::vector<std::string>& argv, const std::filesystem::path& cwd) {
  // An empty argument list fails with the system's EINVAL text.
  if (argv.empty()) return fail(system_text(EINVAL));
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The application ignores SIGPIPE and may block signals in this thread; the program must not
  // inherit either.
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // An empty `cwd` leaves the child in this process's working folder.
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return fail(system_text(rc));
  // Collects the child's exit status, so it does not remain a zombie; a wait interrupted by a
  // signal is retried.
  spawn_detached([pid] {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  });
  return {};
}

}  // namespace zr
