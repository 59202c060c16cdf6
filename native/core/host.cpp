/*
 * Runs the agent host as a child process wired through two pipes: `start_host` spawns it, hands
 * the write end of its input to `Host`, and starts a detached thread that runs `read_host_output`
 * on its output. `Host` writes each line under an input lock, either directly or through a queue
 * drained by one lazily started writer thread, so queued lines keep their order. The reader sorts
 * each output line into a close-guard warning, a service request or text forwarded to the page,
 * and emits `hostExit` when the output ends. `kill_host` takes the recorded process out once and
 * kills it.
 */
#include "core/host.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "core/cloexec_fd.h"
#include "core/close_guard.h"
#include "core/json_line.h"
#include "core/line_scan.h"
#include "core/platform.h"
#include "core/threads.h"

extern char** environ;

namespace zr {

namespace fs = std::filesystem;

// Sets `stopping_` under the queue lock, then joins the writer; `drain_queue` returns only on an
// empty queue, so every line queued before destruction is still written before the input is
// closed.
Host::~Host() {
  {
    std::lock_guard lock(queue_mutex_);
    stopping_ = true;
  }
  queue_changed_.notify_all();
  if (writer_.joinable()) writer_.join();
  if (input_fd_ >= 0) ::close(input_fd_);
}

void Host::write_async(std::string line, std::function<void(Status)> done) {
  {
    std::lock_guard lock(queue_mutex_);
    queue_.push_back({std::move(line), std::move(done)});
    // The writer thread starts on the first queued line; the check runs under the queue lock, so
    // at most one is ever started.
    if (!writer_.joinable()) {
      try {
        writer_ = std::thread([this] { drain_queue(); });
      } catch (const std::system_error&) {
        std::fputs("failed to spawn thread\n", stderr);
        std::abort();
      }
    }
  }
  queue_changed_.notify_one();
}

void Host::drain_queue() {
  std::unique_lock lock(queue_mutex_);
  for (;;) {
    queue_changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    // Lines queued before stopping are still written: the loop returns only when the queue is
    // empty.
    if (queue_.empty()) return;  // stopping, nothing left to write
    Queued next = std::move(queue_.front());
    queue_.pop_front();
    // The queue lock is released while writing, so `write_async` callers never wait on a host that
    // does not read.
    lock.unlock();
    next.done(write(next.line));
    lock.lock();
  }
}

Status Host::write(std::string_view line) {
  std::lock_guard lock(input_mutex_);
  if (input_fd_ < 0) return fail(kHostNotRunning);
  std::string data(line);
  data.push_back('\n');
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(input_fd_, data.data() + done, data.size() - done);
    // An interrupted write is retried; a zero-byte write is reported as EIO, and with SIGPIPE
    // ignored a host that is gone gives EPIPE here.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n == 0 ? EIO : errno;
      return fail(std::string("хост агента не принимает сообщения: ") + std::strerror(err));
    }
    done += static_cast<size_t>(n);
  }
  return {};
}

void Host::set_input(int fd) {
  std::lock_guard lock(input_mutex_);
  // A replaced input is closed, so the old host sees the end of its input.
  if (input_fd_ >= 0) ::close(input_fd_);
  input_fd_ = fd;
}

void Host::set_child(pid_t pid) {
  std::lock_guard lock(child_mutex_);
  child_ = pid;
}

std::optional<pid_t> Host::take_child() {
  std::lock_guard lock(child_mutex_);
  return std::exchange(child_, std::nullopt);
}

fs::path host_executable(const std::optional<fs::path>& own_exe) {
  // Example: /opt/app/zr gives /opt/app/zezodo-host; with no executable path the bare name is
  // returned, which `start_host` then looks up in PATH.
  if (own_exe && own_exe->has_parent_path()) return own_exe->parent_path() / "zezodo-host";
  return "zezodo-host";
}

int open_host_log(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  const fs::path log = dir / "host.log";
  const auto size = fs::file_size(log, ec);
  // Errors are ignored: when the size or the rename fails, appending continues to the same file; a
  // rotated log replaces any earlier host.old.log.
  if (!ec && size > kLogRotateBytes) fs::rename(log, dir / "host.old.log", ec);
  // The log names the user's projects and files: for the owner only, an older log included.
  const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // O_CREAT's mode applies only to a new file, so an existing log is narrowed to 0600 too;
  // O_NOFOLLOW makes a symbolic link in place of the log fail to open, giving -1.
  if (fd >= 0) ::fchmod(fd, 0600);
  return fd;
}

namespace {

// Only the close warning and service requests are parsed here; every other line goes to the
// page as the text it came in, which the page parses.
void route_line(std::string_view bytes, CloseGuard& guard, Platform& platform,
                const RequestHandler& on_request) {
  std::string text = line_text(bytes);
  const auto facts = scan_line(text);
  // A line that is not JSON as the reader accepts it is dropped.
  if (!facts) return;
  if (facts->close_guard) {
    std::optional<std::string> warning;
    if (const auto span = facts->text) {
      // The span includes the quotes, so the substring parses as one JSON string.
      warning = nlohmann::json::parse(text.substr(span->first, span->second - span->first))
                    .get<std::string>();
    }
    guard.set(std::move(warning));
  } else if (facts->rpc) {
    on_request(nlohmann::json::parse(text));
  } else {
    // Keeps only [start, length): a leading byte order mark and anything after a NUL byte are
    // dropped.
    text.resize(facts->length);
    text.erase(0, facts->start);
    platform.emit_text("host", std::move(text));
  }
}

std::vector<std::string> host_environment(const HostLaunch& launch) {
  // A map keeps one entry per name: launch variables override inherited ones, and entries without
  // '=' are dropped.
  std::map<std::string, std::string> env;
  for (char** e = environ; e && *e; ++e) {
    const std::string entry(*e);
    const auto eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [key, value] : launch.extra_env) env[key] = value;
  std::vector<std::string> out;
  out.reserve(env.size());
  for (const auto& [key, value] : env) out.push_back(key + "=" + value);
  return out;
}

}  // namespace

void read_host_output(int fd, CloseGuard& guard, Platform& platform,
                      const RequestHandler& on_request) {
  std::string pending;
  // A line of megabytes (a long conversation) comes in many reads: each read looks for the line
  // break only in what it added, not again in all that came before.
  size_t searched = 0;
  // Example: a 200 000-byte line with no break arrives in four reads; `searched` moves to the end
  // of `pending` after each, so each byte is searched once.
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer, static_cast<size_t>(n));
    size_t start = 0;
    for (size_t nl; (nl = pending.find('\n', searched)) != std::string::npos;
         searched = start = nl + 1) {
      route_line(std::string_view(pending).substr(start, nl - start), guard, platform, on_request);
    }
    // Only complete lines are removed; an unfinished one stays at the front of `pending`.
    pending.erase(0, start);
    searched = pending.size();
  }
  // A last line without a line break is still routed when the output ends.
  if (!pending.empty()) route_line(pending, guard, platform, on_request);
  platform.emit("host", nlohmann::json{{"type", "hostExit"}});
  ::close(fd);
}

Status start_host(const HostLaunch& launch, Host& host, CloseGuard& guard, Platform& platform,
                  RequestHandler on_request) {
  // A host that has gone away must give the writer an error, not kill the application.
  std::signal(SIGPIPE, SIG_IGN);

  int in_pipe[2], out_pipe[2];
  // With the first pipe failed nothing is open yet; with the second failed the first is closed
  // before returning.
  if (pipe_cloexec(in_pipe) != 0) {
    return fail(std::string("не удалось запустить хост агента: ") + std::strerror(errno));
  }
  if (pipe_cloexec(out_pipe) != 0) {
    const int err = errno;
    ::close(in_pipe[0]);
    ::close(in_pipe[1]);
    return fail(std::string("не удалось запустить хост агента: ") + std::strerror(err));
  }
  // Without a log folder, or when the log cannot be opened, the host inherits this process's
  // standard error.
  const int log_fd = launch.log_dir ? open_host_log(*launch.log_dir) : -1;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  if (log_fd >= 0) posix_spawn_file_actions_adddup2(&actions, log_fd, 2);

  // `envp` and `argv` point into `env` and `exe`, which must live until the spawn call returns.
  const auto env = host_environment(launch);
  std::vector<char*> envp;
  for (const auto& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  const std::string exe = launch.executable.string();
  char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};

  pid_t pid = -1;
  // A bare name (its filename is the whole path) is searched in PATH; any path with a folder is
  // used as given.
  const bool bare = launch.executable.filename() == launch.executable;
  const int rc = bare ? posix_spawnp(&pid, exe.c_str(), &actions, nullptr, argv, envp.data())
                      : posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  // The parent's copies of the child's ends are closed, so the reader sees the end of output once
  // the host exits.
  if (log_fd >= 0) ::close(log_fd);
  if (rc != 0) {
    ::close(in_pipe[1]);
    ::close(out_pipe[0]);
    return fail(std::string("не удалось запустить хост агента: ") + std::strerror(rc));
  }

  host.set_input(in_pipe[1]);
  host.set_child(pid);
  const int out_fd = out_pipe[0];
  // The reader thread is detached and keeps references to `guard` and `platform`, which must
  // outlive it.
  spawn_detached([out_fd, &guard, &platform, on_request = std::move(on_request)] {
    read_host_output(out_fd, guard, platform, on_request);
  });
  return {};
}

void kill_host(Host& host) {
  // `take_child` empties the record, so a second call kills nothing; the process is not waited
  // for.
  if (const auto pid = host.take_child()) ::kill(*pid, SIGKILL);
}

}  // namespace zr
