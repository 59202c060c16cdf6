/*
 * Keeps the wake-ups in a list guarded by one mutex. stop runs them while it holds that mutex, and
 * a Hook's destructor takes the same mutex to erase its entry.
 */
#include "agent/stop_signal.h"

#include <utility>

namespace zhost::agent {

StopSignal::Hook::Hook(Hook&& other) noexcept : owner_(other.owner_), it_(other.it_) {
  other.owner_ = nullptr;
}

StopSignal::Hook& StopSignal::Hook::operator=(Hook&& other) noexcept {
  if (this != &other) {
    // Unhooks whatever this hook held before it takes over the other's entry.
    this->~Hook();
    owner_ = std::exchange(other.owner_, nullptr);
    it_ = other.it_;
  }
  return *this;
}

StopSignal::Hook::~Hook() {
  if (!owner_) return;
  std::lock_guard lock(owner_->mutex_);
  owner_->wakes_.erase(it_);
  owner_ = nullptr;
}

void StopSignal::stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  for (auto& wake : wakes_) wake();
}

StopSignal::Hook StopSignal::on_stop(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  if (stopped_) wake();
  Hook hook;
  hook.owner_ = this;
  // A std::list iterator stays valid while other entries are added or erased, so each hook can
  // later erase exactly its own entry.
  hook.it_ = wakes_.insert(wakes_.end(), std::move(wake));
  return hook;
}

}  // namespace zhost::agent
