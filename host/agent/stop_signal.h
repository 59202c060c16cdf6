#pragma once
// A turn's stop request. Whatever the turn waits on (a model request, a command, a card) hooks
// a wake-up here, so `stop` ends the wait at once instead of at the next poll.

#include <atomic>
#include <functional>
#include <list>
#include <mutex>

namespace zhost::agent {

class StopSignal {
 public:
  class Hook {
   public:
    Hook() = default;
    Hook(Hook&& other) noexcept;
    Hook& operator=(Hook&& other) noexcept;
    Hook(const Hook&) = delete;
    Hook& operator=(const Hook&) = delete;
    // Waits for a wake-up that is running right now, so what it touches may be freed after.
    ~Hook();

   private:
    friend class StopSignal;
    StopSignal* owner_ = nullptr;
    std::list<std::function<void()>>::iterator it_;
  };

  bool stopped() const { return stopped_.load(); }
  // Sets the flag and runs every hooked wake-up (each must be quick and must not stop again).
  void stop();
  // Hooks a wake-up; it runs at once when the signal is already stopped.
  [[nodiscard]] Hook on_stop(std::function<void()> wake);

 private:
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  std::list<std::function<void()>> wakes_;
};

}  // namespace zhost::agent
