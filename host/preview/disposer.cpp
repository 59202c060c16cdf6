/*
 * Destroys handed-over objects on its own thread, taking them in queue order. The destructor flags
 * closing_ and joins once the queue is empty.
 */
#include "preview/disposer.h"

namespace zhost::preview {

// thread_ is declared last, so the mutex, queue and flag are initialised before run starts.
Disposer::Disposer() : thread_([this] { run(); }) {}

Disposer::~Disposer() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    wake_.notify_all();
  }
  thread_.join();
}

void Disposer::dispose(std::shared_ptr<void> thing) {
  if (!thing) return;
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(thing));
  wake_.notify_all();
}

void Disposer::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return closing_ || !queue_.empty(); });
    // Closing only ends the thread once the queue is empty, so every object handed over before the
    // destructor is still destroyed.
    if (queue_.empty()) return;  // closing with nothing left
    std::shared_ptr<void> thing = std::move(queue_.front());
    queue_.pop_front();
    // The lock is released during the destruction, so dispose calls never wait for a slow
    // shutdown.
    lock.unlock();
    thing.reset();
    lock.lock();
  }
}

}  // namespace zhost::preview
