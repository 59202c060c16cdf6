#pragma once
// Ends servers on a thread of its own: stopping one waits for its requests in flight and gives
// its process a grace period, which the input loop must never wait for.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace zhost::preview {

class Disposer {
 public:
  Disposer();
  ~Disposer();  // ends everything handed over, then returns
  Disposer(const Disposer&) = delete;
  Disposer& operator=(const Disposer&) = delete;

  void dispose(std::shared_ptr<void> thing);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<void>> queue_;
  bool closing_ = false;
  std::thread thread_;
};

}  // namespace zhost::preview
