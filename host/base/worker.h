#pragma once
// A thread that runs tasks one at a time in the order given, so the window's requests that
// touch the disk are answered in order and never block the input loop.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace zhost {

class Worker {
 public:
  explicit Worker(std::string name);
  ~Worker();  // stop()
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void post(std::function<void()> task);
  // Waits until every task posted before this call has run.
  void drain();
  // Runs what is queued, then ends the thread; later posts are dropped. Call it before the
  // objects the tasks use go away.
  void stop();

 private:
  void run();

  std::string name_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> tasks_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace zhost
