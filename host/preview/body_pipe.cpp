/*
 * A single-producer, single-consumer handoff of body pieces guarded by one mutex and one condition
 * variable that every state change notifies. The producer pushes and closes, and the consumer pops
 * or cancels. Pieces are bounded by byte count, not by piece count.
 */
#include "preview/body_pipe.h"

namespace zhost::preview {

bool BodyPipe::push(std::string_view data) {
  std::unique_lock lock(mutex_);
  // The limit is checked before the piece is added, so one push can overshoot it. For example, 4
  // MiB − 1 buffered plus a 1 MiB piece leaves about 5 MiB queued, and the next push then waits.
  changed_.wait(lock, [&] { return cancelled_ || buffered_ < kMaxBuffered; });
  if (cancelled_) return false;
  if (!data.empty()) {
    // Empty pieces are never queued, so pop never hands out an empty data piece.
    pieces_.emplace_back(data);
    buffered_ += data.size();
    changed_.notify_all();
  }
  return true;
}

void BodyPipe::close(bool ok) {
  std::lock_guard lock(mutex_);
  if (closed_) return;
  closed_ = true;
  ok_ = ok;
  changed_.notify_all();
}

BodyPipe::Got BodyPipe::pop(std::string& out, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  // Close is only reported once the queue is empty, so every piece pushed before close still
  // reaches the consumer.
  if (!changed_.wait_for(lock, wait, [&] { return !pieces_.empty() || closed_; })) {
    return Got::timeout;
  }
  if (!pieces_.empty()) {
    out = std::move(pieces_.front());
    pieces_.pop_front();
    buffered_ -= out.size();
    changed_.notify_all();
    return Got::data;
  }
  return ok_ ? Got::end : Got::failed;
}

void BodyPipe::cancel() {
  std::lock_guard lock(mutex_);
  cancelled_ = true;
  pieces_.clear();
  buffered_ = 0;
  changed_.notify_all();
}

}  // namespace zhost::preview
