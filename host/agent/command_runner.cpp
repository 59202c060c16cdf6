/*
 * Runs a program, or a shell command through /bin/sh -c, as a child in its own session, with stdin
 * from /dev/null and stdout and stderr sharing one pipe. The parent loop polls that pipe and a
 * wake pipe written by the stop hook. It streams output to on_output in UTF-8 pieces until
 * limits.streamed bytes, and keeps the head and tail in Kept for the final text. A time-out sends
 * SIGTERM and then SIGKILL; a stop sends SIGKILL at once. After the child is reaped, leftover
 * output gets a short drain window. The outcome carries the exit code or signal, the cut flag, and
 * an error text when the launch itself failed.
 */
#include "agent/command_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "base/text.h"
#include "base/utf8_pieces.h"
#include "core/cloexec_fd.h"
#include "core/utf8.h"

extern char** environ;

namespace zhost::agent {
namespace {

using Clock = std::chrono::steady_clock;

// Once the command itself has ended, output still in the pipe gets this long to arrive.
constexpr auto kDrainAfterExit = std::chrono::milliseconds(300);
// After SIGTERM on time-out, the group gets this long before SIGKILL.
constexpr auto kTermGrace = std::chrono::seconds(2);

class Pipe {
 public:
  Pipe() {
    // On failure both ends become -1, so ok() is false and the destructor closes nothing.
    if (zr::pipe_cloexec(fds_) != 0) fds_[0] = fds_[1] = -1;
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  bool ok() const { return fds_[0] >= 0; }
  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  void close_read() { close_fd(fds_[0]); }
  void close_write() { close_fd(fds_[1]); }

 private:
  static void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int fds_[2];
};

// Keeps the beginning and the end of a long output.
class Kept {
 public:
  explicit Kept(const CommandLimits& l) : head_max_(l.kept_head), tail_max_(l.kept_tail) {}
  void add(std::string_view s) {
    // The head fills first, up to head_max_, and the rest goes to the tail. With head_max_ 100, a
    // head of 90 and 30 new bytes, 10 go to the head and 20 to the tail.
    std::size_t to_head = std::min(s.size(), head_max_ - std::min(head_max_, head_.size()));
    head_.append(s.substr(0, to_head));
    s.remove_prefix(to_head);
    tail_.append(s);
    // The tail is trimmed only once it passes twice its limit, so the front is not erased on every
    // chunk. With tail_max_ 1000 and a tail of 2001, 1001 bytes are dropped and counted.
    if (tail_.size() > 2 * tail_max_) {
      dropped_ += tail_.size() - tail_max_;
      tail_.erase(0, tail_.size() - tail_max_);
    }
  }
  std::string text(bool& cut) {
    // A final trim to exactly tail_max_. cut reports whether any byte was dropped.
    if (tail_.size() > tail_max_) {
      dropped_ += tail_.size() - tail_max_;
      tail_.erase(0, tail_.size() - tail_max_);
    }
    cut = dropped_ > 0;
    if (!cut) return zr::valid_utf8(head_ + tail_);
    // Head and tail each go through valid_utf8 on their own, because the cut falls at an arbitrary
    // byte.
    return zr::valid_utf8(head_) + "\n… пропущено " + std::to_string(dropped_) + " байт …\n" +
           zr::valid_utf8(tail_);
  }

 private:
  std::size_t head_max_, tail_max_;
  std::string head_, tail_;
  std::size_t dropped_ = 0;
};

int wait_ms(Clock::time_point until) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
  // Waits are clamped to 0–200 ms, so the loop rechecks the child and the stop at least every 200
  // ms. A time already past gives 0.
  return static_cast<int>(std::clamp<long long>(left, 0, 200));
}

}  // namespace

std::optional<std::string> find_program(const std::string& name) {
  // A name that contains a slash is checked as given, without a PATH search.
  if (name.find('/') != std::string::npos) {
    if (::access(name.c_str(), X_OK) == 0) return name;
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  // An unset or empty PATH falls back to this list.
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t from = 0;
  // The <= lets the loop visit the entry after the last colon. Empty entries are skipped rather
  // than taken as the current directory.
  while (from <= dirs.size()) {
    std::size_t colon = dirs.find(':', from);
    if (colon == std::string::npos) colon = dirs.size();
    std::string dir = dirs.substr(from, colon - from);
    from = colon + 1;
    if (dir.empty()) continue;
    std::string full = dir + "/" + name;
    if (::access(full.c_str(), X_OK) == 0) return full;
  }
  return std::nullopt;
}

CommandOutcome run_command(const std::string& command, const std::filesystem::path& cwd,
                           const CommandLimits& limits,
                           const std::function<void(std::string_view)>& on_output,
                           StopSignal& stop) {
  return run_program({"/bin/sh", "-c", command}, cwd, limits, on_output, stop);
}

CommandOutcome run_program(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                           const CommandLimits& limits,
                           const std::function<void(std::string_view)>& on_output,
                           StopSignal& stop) {
  CommandOutcome result;
  if (args.empty()) {
    result.error = "нечего запускать";
    return result;
  }
  // The program is resolved before fork, so the child only has to call execve.
  const std::optional<std::string> program = find_program(args[0]);
  if (!program) {
    result.error = "не найдена программа " + args[0];
    return result;
  }
  Pipe out, wake;
  int devnull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (!out.ok() || !wake.ok() || devnull < 0) {
    result.error = std::strerror(errno);
    if (devnull >= 0) ::close(devnull);
    return result;
  }
  // Everything the child needs is built before fork: after it only async-signal-safe calls.
  const std::string dir = cwd.string();
  std::vector<char*> argv;
  // argv points into the strings of args, which stay alive until execve because the caller holds
  // them.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) {
    result.error = std::strerror(errno);
    ::close(devnull);
    return result;
  }
  if (pid == 0) {
    // The host ignores SIGPIPE and its threads may block signals; a command starts as from a
    // terminal, so `yes | head -1` ends instead of writing into a closed pipe.
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::setsid();
    ::dup2(devnull, 0);
    ::dup2(out.write_end(), 1);
    ::dup2(out.write_end(), 2);
    // 126 means chdir failed and 127 means execve failed. Both reach the outcome as exit_code,
    // without error text.
    if (::chdir(dir.c_str()) != 0) _exit(126);
    ::execve(program->c_str(), argv.data(), environ);
    _exit(127);
  }
  ::close(devnull);
  // The parent closes its write end, so a read returns 0 once every holder in the child's group
  // has closed it.
  out.close_write();
  result.started = true;
  // The child leads its own group (setsid); killing -pid reaches everything it started.
  auto kill_group = [pid](int sig) { ::kill(-pid, sig); };
  // The stop hook writes one byte to the wake pipe, so a blocked poll returns at once. The hook
  // lives until the function returns.
  auto hook = stop.on_stop([fd = wake.write_end()] { (void)!::write(fd, "x", 1); });

  Kept kept(limits);
  Utf8Pieces text;
  std::size_t streamed = 0;
  bool said_quiet = false;
  // Every byte goes to kept, but only about the first limits.streamed bytes are streamed. The
  // chunk that crosses the limit is still passed on whole, followed once by the notice.
  auto deliver = [&](std::string_view bytes) {
    kept.add(bytes);
    if (streamed >= limits.streamed) return;
    streamed += bytes.size();
    std::string piece = text.feed(bytes);
    if (streamed >= limits.streamed && !said_quiet) {
      piece += "\n[дальше вывод не показываю — он слишком длинный; конец будет в итоге]\n";
      said_quiet = true;
    }
    if (!piece.empty()) on_output(piece);
  };

  const auto deadline = Clock::now() + limits.time;
  std::optional<Clock::time_point> kill_at;  // SIGKILL after a SIGTERM
  std::optional<Clock::time_point> drain_until;
  int status = 0;
  bool reaped = false;
  bool out_open = true;
  std::vector<char> buf(64 * 1024);
  while (true) {
    // A non-blocking reap on each pass; once the child is reaped, the drain window starts.
    if (!reaped && ::waitpid(pid, &status, WNOHANG) == pid) {
      reaped = true;
      drain_until = Clock::now() + kDrainAfterExit;
    }
    auto now = Clock::now();
    if (stop.stopped() && !result.stopped) {
      result.stopped = true;
      kill_group(SIGKILL);
    }
    // A time-out counts only when the task was not stopped: SIGTERM now, then SIGKILL after
    // kTermGrace.
    if (!result.stopped && !result.timed_out && now >= deadline) {
      result.timed_out = true;
      kill_group(SIGTERM);
      kill_at = now + kTermGrace;
    }
    if (kill_at && now >= *kill_at) {
      kill_group(SIGKILL);
      kill_at.reset();
    }
    // The loop leaves only after the reap, and then once the pipe has closed, a stop came, or the
    // drain time is over. A background process that still holds the pipe cannot keep the loop
    // going past the drain window.
    if (reaped && (!out_open || result.stopped || now >= *drain_until)) break;
    // The loop wakes at the end of the drain window if the child was reaped, otherwise at the
    // deadline, or earlier at kill_at.
    Clock::time_point next = drain_until ? *drain_until : deadline;
    if (kill_at) next = std::min(next, *kill_at);
    pollfd fds[2] = {{out_open ? out.read_end() : -1, POLLIN, 0}, {wake.read_end(), POLLIN, 0}};
    int n = ::poll(fds, 2, wait_ms(next));
    if (n <= 0) continue;
    // The wake byte is read out, so the wake pipe does not keep poll ready.
    if (fds[1].revents) {
      char c;
      (void)!::read(wake.read_end(), &c, 1);
    }
    // POLLHUP and POLLERR also lead to a read; it then returns 0 or an error, which marks the pipe
    // closed.
    if (out_open && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      ssize_t got = ::read(out.read_end(), buf.data(), buf.size());
      if (got > 0) {
        deliver(std::string_view(buf.data(), static_cast<std::size_t>(got)));
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        out_open = false;  // the command may still run with its output elsewhere
      }
    }
  }
  // The group is killed again after the loop, to end processes the command left running.
  kill_group(SIGKILL);
  if (!reaped) ::waitpid(pid, &status, 0);
  // Bytes that Utf8Pieces still holds are flushed only if streaming was not already cut off.
  if (streamed < limits.streamed) {
    if (std::string rest = text.finish(); !rest.empty()) on_output(rest);
  }
  result.output = kept.text(result.cut);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace zhost::agent
