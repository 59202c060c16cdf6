#include "preview/headless_browser.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "base/atomic_file.h"
#include "base/log.h"
#include "base/scratch_folder.h"

extern char** environ;

namespace zhost {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMobileAgent =
    "Mozilla/5.0 (Linux; Android 14; Mobile) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/124.0 Mobile Safari/537.36";
constexpr std::uintmax_t kOutputLimit = 200ull * 1024 * 1024;

// The end of the browser's own log: what it said before failing.
std::string log_tail(const fs::path& log) {
  auto text = read_file(log, 16 * 1024 * 1024);
  if (!text.ok()) return {};
  std::string tail = text.value().substr(text.value().size() > 600 ? text.value().size() - 600 : 0);
  std::replace(tail.begin(), tail.end(), '\n', ' ');
  return tail;
}

}  // namespace

fs::path default_browser() {
#ifdef __APPLE__
  return "/Applications/Chromium.app/Contents/MacOS/Chromium";
#else
  return "/usr/bin/chromium";
#endif
}

ShotSize usable_shot_size(double width, double height, bool mobile) {
  auto pick = [](double value, int fallback, int low, int high) {
    if (!std::isfinite(value) || value < 1) return fallback;
    return std::clamp(static_cast<int>(std::lround(value)), low, high);
  };
  ShotSize size{pick(width, mobile ? 390 : 1280, 200, 3840),
                pick(height, mobile ? 844 : 800, 200, 4320), mobile};
  // A phone is laid out narrow whatever the frame around it measured.
  if (mobile) size.width = std::min(size.width, 500);
  return size;
}

Result<std::string> HeadlessBrowser::pdf(const std::string& url) {
  return render(url, {"--no-pdf-header-footer"}, "page.pdf");
}

Result<std::string> HeadlessBrowser::png(const std::string& url, const ShotSize& size) {
  std::vector<std::string> flags = {"--window-size=" + std::to_string(size.width) + "," +
                                    std::to_string(size.height)};
  if (size.mobile) flags.push_back(std::string("--user-agent=") + kMobileAgent);
  return render(url, flags, "page.png");
}

Result<std::string> HeadlessBrowser::render(const std::string& url, std::vector<std::string> flags,
                                            const std::string& output_name) {
  if (::access(settings_.executable.c_str(), X_OK) != 0)
    return fail("не найден браузер Chromium (" + settings_.executable.string() +
                "), без него PDF и снимки не делаются");
  // A profile folder of its own per run: the browser keeps nothing between runs and two runs
  // never share a lock.
  ScratchFolder temp("zr-render");
  if (!temp.ok()) return fail("нет временной папки: " + system_error_text(errno));
  const fs::path output = temp.path() / output_name;
  std::vector<std::string> argv = {
      settings_.executable.string(), "--headless", "--disable-gpu", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
      "--disable-extensions", "--hide-scrollbars", "--force-device-scale-factor=1",
      // Scripts that draw the page after a moment get their time without a real wait.
      "--virtual-time-budget=5000", "--user-data-dir=" + (temp.path() / "profile").string(),
      // A fresh profile would otherwise ask the desktop's keyring for its password store, and
      // the keyring asks the user for a password they never meant to give for a screenshot.
      "--password-store=basic", "--use-mock-keychain"};
  // Chromium's sandbox cannot start as root; under any other user it stays on.
  if (::geteuid() == 0) argv.push_back("--no-sandbox");
  argv.insert(argv.end(), flags.begin(), flags.end());
  argv.push_back((output_name.ends_with(".pdf") ? "--print-to-pdf=" : "--screenshot=") +
                 output.string());
  argv.push_back(url);

  const fs::path log = temp.path() / "browser.log";
  Status ran = run(argv, log);
  if (!ran.ok()) return fail(ran.error());
  auto bytes = read_file(output, kOutputLimit);
  if (!bytes.ok() || bytes.value().empty()) {
    log_line("браузер не сохранил " + output_name + ": " + log_tail(log));
    return fail("браузер не сохранил страницу");
  }
  return bytes;
}

Status HeadlessBrowser::run(const std::vector<std::string>& argv, const fs::path& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Our standard output is the protocol: the browser's chatter goes to its own log.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attrs;
  posix_spawnattr_init(&attrs);
  posix_spawnattr_setpgroup(&attrs, 0);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);  // ignored here, and an ignored signal survives exec
  posix_spawnattr_setsigmask(&attrs, &none);
  posix_spawnattr_setsigdefault(&attrs, &defaults);
  posix_spawnattr_setflags(&attrs,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_t pid = 0;
  int rc = 0;
  {
    // Registered under the lock that `stop` takes, so no browser starts after the host ended.
    std::lock_guard lock(mutex_);
    if (stopped_) rc = ECANCELED;
    else rc = ::posix_spawn(&pid, args[0], &actions, &attrs, args.data(), environ);
    if (rc == 0) groups_.insert(pid);
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attrs);
  if (rc == ECANCELED) return fail("хост завершается");
  if (rc != 0) return fail("браузер не запустился: " + system_error_text(rc));

  const auto deadline = std::chrono::steady_clock::now() + settings_.limit;
  int status = 0;
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got == pid || (got < 0 && errno != EINTR)) ended = true;
    else std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Helpers the browser left behind go too, whether it finished or not.
  ::kill(-pid, SIGKILL);
  if (!ended)
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  bool was_stopped;
  {
    std::lock_guard lock(mutex_);
    groups_.erase(pid);
    was_stopped = stopped_;
  }
  if (was_stopped) return fail("хост завершается");
  if (!ended) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(settings_.limit).count();
    return fail("страница не отрисовалась за " + std::to_string(seconds) +
                " с, браузер остановлен");
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    log_line("браузер завершился с ошибкой: " + log_tail(log));
    const std::string code = WIFEXITED(status) ? "код " + std::to_string(WEXITSTATUS(status))
                                               : "сигнал " + std::to_string(WTERMSIG(status));
    return fail("браузер не смог отрисовать страницу (" + code + ")");
  }
  return {};
}

void HeadlessBrowser::stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  for (pid_t group : groups_) ::kill(-group, SIGKILL);
}

}  // namespace zhost
