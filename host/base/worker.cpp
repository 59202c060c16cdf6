/*
 * Runs posted tasks one at a time on its own thread. One mutex guards the queue and two flags;
 * wake_ signals new work or stopping, and idle_ signals an empty queue with no task running.
 */
#include "base/worker.h"

#include <exception>

#include "base/log.h"

namespace zhost {

Worker::Worker(std::string name) : name_(std::move(name)), thread_([this] { run(); }) {}

Worker::~Worker() { stop(); }

void Worker::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // The join is skipped on the worker's own thread, so a task that calls stop does not join
  // itself.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void Worker::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void Worker::drain() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return tasks_.empty() && !busy_; });
}

void Worker::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    // After stop the loop keeps taking tasks until the queue is empty, so queued work still runs.
    if (tasks_.empty()) return;  // stopping with nothing left
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    busy_ = true;
    // The lock is released while the task runs, so post and drain are not held up by it.
    lock.unlock();
    try {
      task();
    } catch (const std::exception& e) {
      // A bug in a handler must not take the whole host down with it.
      log_line(name_ + ": сбой обработчика: " + e.what());
    }
    lock.lock();
    busy_ = false;
    // busy_ is cleared before notifying, so drain wakes only when nothing is queued or running.
    if (tasks_.empty()) idle_.notify_all();
  }
}

}  // namespace zhost
