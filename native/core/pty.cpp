/*
 * Keeps the open terminals in a map from id to shared session. Open builds the wake pipe, then the
 * shell, then the session, and files it under a fresh id. Close and close_all take sessions out of
 * the map before stopping them, so no lock is held while a session thread is joined or a shell is
 * awaited.
 */
#include "core/pty.h"

#include <unistd.h>

#include <vector>

#include "core/pty_process.h"
#include "core/term_session.h"

namespace zr {

Terms::Terms() = default;

Terms::~Terms() { close_all(); }

Result<std::uint32_t> Terms::open(Platform& platform, const std::string& cwd, std::uint16_t cols,
                                  std::uint16_t rows) {
  // The pipe comes first, so a pipe failure leaves no shell to end; a shell failure closes both
  // pipe ends.
  auto wake = make_wake_pipe();
  if (!wake) return fail(wake.error());
  auto shell = start_shell(cwd, cols, rows);
  if (!shell) {
    ::close(wake.value().read);
    ::close(wake.value().write);
    return fail(shell.error());
  }
  std::uint32_t id;
  {
    std::lock_guard lock(next_mutex_);
    // Pre-increment makes the first id 1.
    id = ++next_;
  }
  auto session = std::make_shared<TermSession>(platform, id, shell.value(), wake.value());
  std::lock_guard lock(map_mutex_);
  map_.emplace(id, std::move(session));
  return id;
}

void Terms::write(std::uint32_t id, std::string data, std::function<void(Status)> done) {
  std::shared_ptr<TermSession> session;
  {
    std::lock_guard lock(map_mutex_);
    if (const auto found = map_.find(id); found != map_.end()) session = found->second;
  }
  // The shared pointer keeps the session alive outside the lock even if close removes it
  // meanwhile.
  if (!session) return done(fail(kTermClosed));
  session->write(std::move(data), std::move(done));
}

Status Terms::resize(std::uint32_t id, std::uint16_t cols, std::uint16_t rows) {
  std::lock_guard lock(map_mutex_);
  const auto found = map_.find(id);
  if (found == map_.end()) return fail(kTermClosed);
  return found->second->resize(cols, rows);
}

Status Terms::close(std::uint32_t id) {
  std::shared_ptr<TermSession> session;
  {
    std::lock_guard lock(map_mutex_);
    const auto found = map_.find(id);
    if (found == map_.end()) return {};
    session = std::move(found->second);
    map_.erase(found);
  }
  // Input still waiting fails as closed rather than with whatever the hang-up makes of it.
  session->stop();
  end_shells({session->pid()});
  return {};
}

void Terms::close_all() {
  std::map<std::uint32_t, std::shared_ptr<TermSession>> taken;
  {
    std::lock_guard lock(map_mutex_);
    taken.swap(map_);
  }
  // Hang up every shell at once, so that ending many costs the wait of one.
  std::vector<pid_t> pids;
  for (const auto& [id, session] : taken) {
    session->stop();
    pids.push_back(session->pid());
  }
  end_shells(pids);
}

}  // namespace zr
