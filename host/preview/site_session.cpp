/*
 * Runs the project's site in one of two ways: plain serves the folder at once through a
 * SiteServer, while dev picks a free port, starts the dev command through DevProcess and hands the
 * wait to a background thread. That thread probes the given port and any ports the server
 * mentions, then puts the first loopback address that answers behind a SiteServer with an
 * upstream. The process exit callback, the waiter and state() all meet at state_, which every one
 * of them reads or writes under mutex_. Phase changes after dev returns are reported through
 * changed_, called outside the lock.
 */
#include "preview/site_session.h"

#include <condition_variable>

#include "preview/port_probe.h"

namespace zhost::preview {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Suffix for dev-server failure texts, pointing the user to the server tab of the log.
const char* const kSeeLog = " Подробности — во вкладке «Сервер» терминала.";

// Truncates to whole seconds: 120000 ms gives "120 с", 1500 ms gives "1 с".
std::string seconds_text(std::chrono::milliseconds d) {
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(d).count()) + " с";
}

}  // namespace

std::unique_ptr<SiteSession> SiteSession::plain(const fs::path& root, ServerLog& log,
                                                unsigned run) {
  std::unique_ptr<SiteSession> s(new SiteSession(root, log, run));
  auto started = SiteServer::start(
      {root, std::nullopt, [&log, run](std::string_view line) { log.write(run, line); }});
  if (!started.ok()) {
    s->state_.phase = Phase::failed;
    // One error text from SiteServer::start gets its own message; any other is wrapped in a
    // general one.
    s->state_.failure = started.error() == "папка проекта не найдена"
                            ? "Папка проекта не найдена."
                            : "Не удалось открыть сайт: " + started.error() + ".";
    return s;
  }
  s->site_ = std::move(started.value());
  // Aggregate order follows State: phase, dev, running, port, pid, url, origin, failure. For a
  // plain site, origin is the intermediary's own address, since there is no other server.
  s->state_ = {Phase::ready,       false, true, s->site_->port(), std::nullopt, s->site_->url(),
               s->site_->origin(), {}};
  log.write(run, "Сайт проекта: " + s->site_->url() + "\n");
  return s;
}

std::unique_ptr<SiteSession> SiteSession::dev(const fs::path& root, ServerLog& log, unsigned run,
                                              const SessionOptions& options, Changed changed) {
  std::unique_ptr<SiteSession> s(new SiteSession(root, log, run));
  s->changed_ = std::move(changed);
  s->state_.dev = true;
  // The dev server is told this port through PORT; it may still take another one, which wait_ready
  // looks for.
  const auto port = free_port();
  if (!port.ok()) {
    s->state_.phase = Phase::failed;
    s->state_.failure = "Не нашлось свободного порта: " + port.error() + ".";
    return s;
  }
  s->state_.port = port.value();
  s->state_.running = true;
  // The command is echoed dim grey with ANSI code 90 before its own output reaches the log.
  log.write(run, "\x1b[90m$ " + options.dev_command + "  (PORT=" + std::to_string(port.value()) +
                     ")\x1b[0m\n");
  // The callbacks hold a raw pointer, so they depend on the destructor resetting dev_ before the
  // session's members go.
  SiteSession* self = s.get();
  auto process = DevProcess::start(
      {root,
       options.dev_command,
       {{"PORT", std::to_string(port.value())},
        {"HOST", "127.0.0.1"},  // servers that honour it stay off the network
        {"BROWSER", "none"},
        {"FORCE_COLOR", "1"}}},
      [&log, run](std::string_view text) { log.write(run, text); },
      [self](int code) { self->exited(code); });
  if (!process.ok()) {
    // From here on state_ is shared with exited, which locks mutex_ from the process's thread.
    std::lock_guard lock(s->mutex_);
    s->state_.running = false;
    s->state_.phase = Phase::failed;
    s->state_.failure =
        "Не удалось запустить " + options.dev_command + ": " + process.error() + ".";
    return s;
  }
  {
    std::lock_guard lock(s->mutex_);
    s->dev_ = std::move(process.value());
    s->state_.pid = s->dev_->pid();
  }
  const auto timeout = options.ready_timeout;
  // Started last, once dev_ is set, because wait_ready reads dev_->mentioned_ports on every round.
  s->waiter_ =
      std::jthread([self, timeout](std::stop_token stop) { self->wait_ready(stop, timeout); });
  return s;
}

SiteSession::~SiteSession() {
  // The waiter is stopped first so it cannot install a new site_ while the rest is torn down.
  if (waiter_.joinable()) {
    waiter_.request_stop();
    waiter_.join();
  }
  dev_.reset();  // first, so that streams through the intermediary end
  site_.reset();
}

SiteSession::State SiteSession::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

// Rounds run every 250 ms. For example, with own port 51000 and a server reporting that it took
// 5174, each round tries 51000 and then 5174, and the first one that answers on a loopback address
// wins.
void SiteSession::wait_ready(std::stop_token stop, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::mutex sleep_mutex;
  std::condition_variable_any sleep;
  for (;;) {
    int own_port;
    {
      std::lock_guard lock(mutex_);
      // Ended by exited or by a failure; nothing left to wait for.
      if (state_.phase != Phase::starting) return;  // it ended already
      own_port = state_.port;
    }
    // The port we gave first; then whatever the server says it took instead.
    std::vector<int> ports{own_port};
    for (int p : dev_->mentioned_ports()) {
      if (p != own_port) ports.push_back(p);
    }
    for (int p : ports) {
      const auto ip = answering_loopback(p);
      if (!ip) continue;
      // Started outside the lock because it opens sockets and threads; the phase is then checked
      // again, since exited may have run meanwhile.
      auto site = SiteServer::start({root_, Upstream{*ip, p}, nullptr});
      {
        std::lock_guard lock(mutex_);
        // If the process ended during the start, the new server is dropped as site goes out of
        // scope.
        if (state_.phase != Phase::starting) return;
        if (!site.ok()) {
          state_.phase = Phase::failed;
          state_.failure = "Не удалось открыть сайт: " + site.error() + ".";
        } else {
          site_ = std::move(site.value());
          state_.phase = Phase::ready;
          // port now names the port that answered, and origin names the dev server's own address
          // rather than the intermediary's.
          state_.port = p;
          state_.url = site_->url();
          state_.origin = Upstream{*ip, p}.origin();
        }
      }
      // Outside the lock, so the callback may call state() without deadlocking.
      changed_();
      return;
    }
    // Checked after a full probe round, so a server that comes up right at the deadline is still
    // tried once.
    if (std::chrono::steady_clock::now() >= deadline) {
      fail("Сервер разработки не ответил за " + seconds_text(timeout) + "." + kSeeLog);
      return;
    }
    std::unique_lock lock(sleep_mutex);
    // The predicate is always false, so this returns only after 250 ms or early when the
    // destructor requests a stop.
    sleep.wait_for(lock, stop, 250ms, [] { return false; });
    if (stop.stop_requested()) return;
  }
}

void SiteSession::fail(std::string text) {
  {
    std::lock_guard lock(mutex_);
    // The first failure text wins; later ones are dropped without another notification.
    if (state_.phase == Phase::failed) return;
    state_.phase = Phase::failed;
    state_.failure = std::move(text);
  }
  changed_();
}

void SiteSession::exited(int code) {
  log_.write(run_, "\n\x1b[90mПроцесс завершился с кодом " + std::to_string(code) + "\x1b[0m\n");
  std::error_code ec;
  // Checked before taking the lock so the filesystem call does not hold mutex_; an error from
  // exists counts as missing.
  const bool no_modules = !fs::exists(root_ / "node_modules", ec);
  {
    std::lock_guard lock(mutex_);
    state_.running = false;
    // A stop after ready and an exit while starting get different texts; only the latter keeps the
    // exit code.
    if (state_.phase == Phase::ready) {
      state_.failure =
          "Сервер разработки остановился (код " + std::to_string(code) + ")." + kSeeLog;
    } else if (state_.phase == Phase::starting) {
      state_.exit_code = code;
      state_.failure = no_modules ? "Зависимости проекта не установлены: выполните «npm install» в "
                                    "папке проекта и попробуйте снова."
                                  : "Сервер разработки завершился с кодом " + std::to_string(code) +
                                        "." + kSeeLog;
    }
    // Set in every branch, so an earlier failure keeps its text and the phase stays failed.
    state_.phase = Phase::failed;
  }
  changed_();
}

}  // namespace zhost::preview
