/*
 * Starts the user's shell as a login shell on a fresh pseudo-terminal and ends shells again.
 * start_shell opens the controlling end, sizes it, and opens the subordinate end. Before fork it
 * builds the environment, arguments and folders, because the child may only make async-signal-safe
 * calls. A close-on-exec report pipe tells the parent whether execve succeeded. end_shells hangs
 * up a batch of shells together, polls for their exit, and then kills and reaps whatever remains.
 */
#include "core/pty_process.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <map>
#include <thread>
#include <utility>

#include "core/home.h"
#include "core/utf8.h"

extern char** environ;

namespace zr {

namespace {

// Five checks 50 ms apart, with no wait before the first, give the shells about 200 ms after the
// hang-up.
constexpr int kEndChecks = 5;
constexpr std::chrono::milliseconds kEndCheckGap{50};

// Owns one descriptor and closes it on destruction unless release hands it on. It moves only by
// construction.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(Fd&&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

bool set_cloexec(int fd) { return ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0; }

// The empty path and one holding a NUL, which c_str would cut short, are refused before stat.
// Because stat follows links, a link to a folder counts as a folder.
bool is_folder(const std::string& path) {
  struct stat st;
  return !path.empty() && path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0 &&
         S_ISDIR(st.st_mode);
}

// Each NAME=VALUE entry is split at its first '='. Entries without '=' are dropped, and a repeated
// name keeps its first value because emplace does not overwrite.
std::map<std::string, std::string> own_environment() {
  std::map<std::string, std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string entry(*e);
    const auto eq = entry.find('=');
    if (eq != std::string::npos) env.emplace(entry.substr(0, eq), entry.substr(eq + 1));
  }
  return env;
}

// The home folder and login shell the system's user database records for this user.
struct Account {
  std::string home;
  std::string shell;
};

// The reentrant lookup stores its strings in the 16 KiB buffer. A failure or a missing record
// gives an empty home and an empty shell.
Account account() {
  std::vector<char> buffer(16384);
  passwd pw;
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
  return {found->pw_dir ? found->pw_dir : "", found->pw_shell ? found->pw_shell : ""};
}

// The program to run: a name without a slash is looked up in PATH here, before fork.
std::string program_path(const std::string& shell, const std::map<std::string, std::string>& env) {
  // A name that contains a slash is used as given. Otherwise each PATH entry is tried in order,
  // with an empty entry meaning the current folder, and the first executable candidate wins. For
  // example, with PATH "/usr/bin::/bin", zsh tries /usr/bin/zsh, then ./zsh, then /bin/zsh. With
  // no match the name is returned unchanged.
  if (shell.find('/') != std::string::npos) return shell;
  const auto path = env.find("PATH");
  if (path == env.end()) return shell;
  size_t start = 0;
  for (;;) {
    const size_t end = path->second.find(':', start);
    std::string dir = path->second.substr(start, end - start);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + shell;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) return shell;
    start = end + 1;
  }
}

// If the open with O_CLOEXEC is refused with EINVAL, it is retried without the flag, and
// set_cloexec adds the flag afterwards. grantpt and unlockpt make the subordinate end openable.
Result<Fd> open_controlling_end() {
  int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno == EINVAL) fd = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (fd < 0) return fail(system_text(errno));
  Fd master(fd);
  if (!set_cloexec(fd) || ::grantpt(fd) != 0 || ::unlockpt(fd) != 0)
    return fail(system_text(errno));
  return master;
}

// Runs in the child between fork and exec: async-signal-safe calls only.
[[noreturn]] void become_shell(int subordinate, int report, const char* folder,
                               const char* fallback, const char* program, char* const argv[],
                               char* const envp[]) {
  // Signal dispositions and the signal mask survive exec, so the parent's settings are reset
  // before the shell starts.
  for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);  // SIGPIPE is ignored in here
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::setsid();
  ::ioctl(subordinate, TIOCSCTTY, 0);
  ::dup2(subordinate, 0);
  ::dup2(subordinate, 1);
  ::dup2(subordinate, 2);
  // Descriptors 0 to 2 now refer to the subordinate end. The original descriptor is closed unless
  // it is one of them.
  if (subordinate > 2) ::close(subordinate);
  // An empty or unusable folder falls back to home; if that fails too, the child stays in the
  // parent's folder.
  if (folder[0] == '\0' || ::chdir(folder) != 0) (void)::chdir(fallback);
  ::execve(program, argv, envp);
  // This is reached only when execve fails. The errno goes to the parent through the report pipe.
  const int err = errno;
  (void)::write(report, &err, sizeof err);
  ::_exit(127);
}

}  // namespace

// SHELL wins whenever it is non-empty valid UTF-8, even if it cannot be run. The account's shell
// must be absolute, valid UTF-8 and executable.
std::string choose_shell(const char* shell_var, const std::string& account_shell) {
  const std::string from_env = shell_var != nullptr ? shell_var : "";
  if (!from_env.empty() && is_valid_utf8(from_env)) return from_env;
  if (!account_shell.empty() && account_shell.front() == '/' && is_valid_utf8(account_shell) &&
      ::access(account_shell.c_str(), X_OK) == 0)
    return account_shell;
  return "/bin/sh";
}

Status set_size(int master, std::uint16_t cols, std::uint16_t rows) {
  winsize size{};
  size.ws_row = rows;
  size.ws_col = cols;
  if (::ioctl(master, TIOCSWINSZ, &size) != 0) return fail(system_text(errno));
  return {};
}

Result<ShellProcess> start_shell(const std::string& cwd, std::uint16_t cols, std::uint16_t rows) {
  auto master = open_controlling_end();
  if (!master) return fail(master.error());
  const int master_fd = master.value().get();
  // The size is set before the shell starts, so the shell's first query already sees cols and
  // rows.
  if (auto sized = set_size(master_fd, cols, rows); !sized) return fail(sized.error());
  char name[128];
  if (::ptsname_r(master_fd, name, sizeof name) != 0) return fail(system_text(errno));
  Fd subordinate(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (subordinate.get() < 0) return fail(system_text(errno));

  // Everything the child needs is built before fork.
  auto env = own_environment();
  env["TERM"] = "xterm-256color";
  const Account user = account();
  const std::string shell = choose_shell(std::getenv("SHELL"), user.shell);
  const std::string program = program_path(shell, env);
  const auto home_var = env.find("HOME");
  // HOME from the environment takes priority over the user database. It serves both as the
  // starting-folder fallback and as become_shell's fallback.
  const std::string home = home_var != env.end() ? home_var->second : user.home;
  const std::string folder = is_folder(cwd) ? cwd : home;
  std::vector<std::string> entries;
  // The map is sorted and unique, so envp holds each name once. The pointers point into entries,
  // which outlive the fork.
  for (const auto& [key, value] : env) entries.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (auto& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string arg0 = shell, login = "-l";
  char* argv[] = {arg0.data(), login.data(), nullptr};

  int report_pipe[2];
  // A successful execve closes the child's copy of the write end, so the parent reads end of file.
  // A failed one writes errno first.
  if (::pipe(report_pipe) != 0) return fail(system_text(errno));
  Fd report_read(report_pipe[0]), report_write(report_pipe[1]);
  if (!set_cloexec(report_pipe[0]) || !set_cloexec(report_pipe[1])) {
    return fail(system_text(errno));
  }

  const pid_t pid = ::fork();
  if (pid < 0) return fail(system_text(errno));
  if (pid == 0) {
    become_shell(subordinate.get(), report_write.get(), folder.c_str(), home.c_str(),
                 program.c_str(), argv, envp.data());
  }
  // Only the child holds the subordinate end, so its last close ends the output.
  ::close(subordinate.release());
  ::close(report_write.release());
  // The read blocks until the child has either exec'd or failed. A full int means failure, and the
  // exiting child is reaped before the error is returned.
  int err = 0;
  ssize_t n;
  do {
    n = ::read(report_read.get(), &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  if (n == sizeof err) {
    int status;
    ::waitpid(pid, &status, 0);
    return fail(system_text(err));
  }
  ::fcntl(master_fd, F_SETFL, ::fcntl(master_fd, F_GETFL) | O_NONBLOCK);
  return ShellProcess{master.value().release(), pid};
}

void end_shells(const std::vector<pid_t>& pids) {
  std::vector<pid_t> running;
  for (const pid_t pid : pids) {
    // A pid that kill rejects is not waited for.
    if (::kill(pid, SIGHUP) == 0) running.push_back(pid);
  }
  for (int check = 0; check < kEndChecks && !running.empty(); ++check) {
    if (check > 0) std::this_thread::sleep_for(kEndCheckGap);
    std::erase_if(running, [](pid_t pid) {
      int status;
      const pid_t done = ::waitpid(pid, &status, WNOHANG);
      // ECHILD means there is no child of this process left to reap, so the pid counts as ended.
      return done == pid || (done < 0 && errno == ECHILD);
    });
  }
  // Shells still running are killed and each is waited for, with EINTR retried, so none is left
  // unreaped.
  for (const pid_t pid : running) {
    ::kill(pid, SIGKILL);
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  }
}

}  // namespace zr
