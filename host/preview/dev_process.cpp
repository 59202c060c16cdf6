/*
 * Spawns the dev server via /bin/sh in its own process group. A reader thread forwards its
 * combined output, records loopback ports it mentions, then reaps the child and reports the exit
 * code. The destructor signals the group, waits on ended_cv_ for the reader's reaping, and can
 * wake a blocked poll through the wake pipe. Shared state (ports_, ended_) sits under mutex_.
 * stopping_ tells the reader whether exit_ should fire.
 */
#include "preview/dev_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "base/utf8_pieces.h"
#include "core/cloexec_fd.h"
#include "preview/port_probe.h"
#include "preview/spawn_shim.h"

extern char** environ;

namespace zhost::preview {
namespace {

using namespace std::chrono_literals;

// Runs the command with the guard beside it. The guard ignores the group's SIGTERM, waits for
// end of file on descriptor 3 (the host closed it, or died), then ends the whole group.
std::string wrapped(const std::string& command) {
  // The guard runs in the background with descriptor 3. The main shell then closes its own copy,
  // so only the guard blocks on it. kill 0 targets the whole group, which the spawn makes the
  // child's own. When the command ends by itself, the script kills the guard and keeps the
  // command's exit code.
  return "( trap '' TERM INT HUP; read _ <&3; kill -TERM 0; sleep 2; kill -KILL 0 ) "
         ">/dev/null 2>&1 &\n"
         "guard=$!\n"
         "exec 3<&-\n" +
         command +
         " </dev/null\n"
         "code=$?\n"
         "kill -KILL $guard 2>/dev/null\n"
         "exit $code\n";
}

std::vector<std::string> environment(const DevCommand& cmd) {
  std::vector<std::pair<std::string, std::string>> set = cmd.env;
  // PATH is appended last, so it overrides any PATH in cmd.env as well as the host's.
  set.emplace_back("PATH", dev_search_path(std::getenv("PATH")));
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry(*e);
    // An entry without '=' gets npos from find, so the whole entry counts as its name.
    const std::string_view name = entry.substr(0, entry.find('='));
    const bool replaced =
        std::any_of(set.begin(), set.end(), [&](const auto& kv) { return kv.first == name; });
    // Host variables named in `set` are dropped here and re-added below with their new values, so
    // no name appears twice.
    if (!replaced) env.emplace_back(entry);
  }
  for (const auto& [name, value] : set) env.push_back(name + "=" + value);
  return env;
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

Result<std::unique_ptr<DevProcess>> DevProcess::start(const DevCommand& cmd, Output output,
                                                      Exit exit) {
  std::unique_ptr<DevProcess> p(new DevProcess());
  p->output_ = std::move(output);
  p->exit_ = std::move(exit);

  int out[2], guard[2], wake[2];
  if (zr::pipe_cloexec(out) != 0) return fail(std::strerror(errno));
  if (zr::pipe_cloexec(guard) != 0) {
    ::close(out[0]), ::close(out[1]);
    return fail(std::strerror(errno));
  }
  if (zr::pipe_cloexec(wake) != 0) {
    ::close(out[0]), ::close(out[1]), ::close(guard[0]), ::close(guard[1]);
    return fail(std::strerror(errno));
  }
  // Moved above 3 first: dup2 onto the same number would keep close-on-exec set.
  const int guard_child = ::fcntl(guard[0], F_DUPFD_CLOEXEC, 10);
  ::close(guard[0]);
  p->out_fd_ = out[0];
  p->guard_fd_ = guard[1];
  p->wake_r_ = wake[0];
  p->wake_w_ = wake[1];

  const std::string script = wrapped(cmd.command);
  const std::vector<std::string> env = environment(cmd);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                  const_cast<char*>(script.c_str()), nullptr};

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  // Both output streams share one pipe, so out_fd_ reads them interleaved in arrival order.
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, out[1], 2);
  // guard[1] stays close-on-exec in the parent, so the child never inherits a write end, and EOF
  // on 3 depends only on the host's guard_fd_.
  posix_spawn_file_actions_adddup2(&fa, guard_child, 3);
  posix_spawn_file_actions_addchdir_np(&fa, cmd.cwd.c_str());
  short flags = POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  close_inherited_fds(fa, flags);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A group id of 0 makes the child's pid its group id, which is what kill(-pid_) relies on.
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t none, defaults;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigemptyset(&defaults);
  // These are reset to default because an ignored disposition would survive exec into the server.
  for (int sig : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, flags);

  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, "/bin/sh", &fa, &attr, argv, envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  ::close(out[1]);
  ::close(guard_child);
  // pid_ is still -1 here, so the destructor only closes descriptors and kills nothing.
  if (rc != 0) return fail(std::strerror(rc));  // the destructor closes the rest
  p->pid_ = pid;
  DevProcess* raw = p.get();
  // The raw pointer is safe for the reader's lifetime, because the destructor joins reader_ before
  // any member is destroyed.
  p->reader_ = std::thread([raw] { raw->read_output(); });
  return p;
}

void DevProcess::read_output() {
  Utf8Pieces text;
  std::string recent;  // the end of the previous output, for an address cut between reads
  char buf[8192];
  for (;;) {
    pollfd fds[2] = {{out_fd_, POLLIN, 0}, {wake_r_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // A byte on the wake pipe ends reading even while the output pipe is still held open.
    if (fds[1].revents) break;
    const ssize_t n = ::read(out_fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const std::string piece = text.feed(std::string_view(buf, static_cast<size_t>(n)));
    if (!piece.empty() && output_) output_(piece);
    // Ports are searched in the previous read's tail plus this piece. A port split across two
    // reads is therefore still seen whole.
    recent += piece;
    {
      std::lock_guard lock(mutex_);
      for (int port : loopback_ports(recent)) {
        // Ports keep first-seen order. A port that is named again is not added twice.
        if (std::find(ports_.begin(), ports_.end(), port) == ports_.end()) ports_.push_back(port);
      }
    }
    // This keeps the last 256 bytes. A port split at a read boundary rejoins next time, and a port
    // already found that reappears in this window is not added twice.
    if (recent.size() > 256) recent.erase(0, recent.size() - 256);
  }
  if (const std::string rest = text.finish(); !rest.empty() && output_) output_(rest);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
  // A server ended by SIGTERM (15) reports 143. A normal exit reports its own status.
  const int code = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    ended_cv_.notify_all();
  }
  // The exit callback runs after ended_ is set, outside the lock. It is skipped when the
  // destructor asked for the end.
  if (!stopping_ && exit_) exit_(code);
}

std::vector<int> DevProcess::mentioned_ports() const {
  std::lock_guard lock(mutex_);
  return ports_;
}

DevProcess::~DevProcess() {
  stopping_ = true;
  // Closing this also makes the guard end the group, as a second path besides the signals below.
  close_fd(guard_fd_);
  if (pid_ > 0) {
    ::kill(-pid_, SIGTERM);
    std::unique_lock lock(mutex_);
    // ended_ is set only after waitpid, so this waits for the child to be reaped, not just for its
    // output to end.
    if (!ended_cv_.wait_for(lock, 3s, [&] { return ended_; })) {
      ::kill(-pid_, SIGKILL);
      if (!ended_cv_.wait_for(lock, 1s, [&] { return ended_; })) {
        // Something that left the group still holds the output open: stop reading it.
        lock.unlock();
        // If the wait times out, the reader is stuck in poll on a pipe some process outside the
        // group keeps open. The byte wakes it, so the join below can return.
        const char c = 0;
        (void)!::write(wake_w_, &c, 1);
      }
    }
  }
  if (reader_.joinable()) reader_.join();
  close_fd(out_fd_);
  close_fd(wake_r_);
  close_fd(wake_w_);
}

}  // namespace zhost::preview
