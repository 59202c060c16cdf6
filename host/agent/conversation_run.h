#pragma once
// What one conversation has in hand: whether a task runs, messages that steer it, the queue of
// tasks waiting for it, and an interrupting task. Decides where each message goes and what runs
// after a task ends, so nothing the user wrote is lost. Not locked: its owner holds a lock.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "agent/turn.h"
#include "base/module.h"

namespace zhost::agent {

class ConversationRun {
 public:
  enum class Delivery { start, steer, queue, interrupt };

  // A message of the user; `how` matters only while a task runs ("steer" when empty or
  // unknown). `start` means the caller starts a task with it.
  Delivery deliver(const TurnRequest& request, const std::string& how);

  // Steering messages for the running task, taken once; each keeps its `pending` id.
  std::vector<TurnRequest> take_steer();

  // The task that ended was `stopped` or not; the next one to run, or nothing (the
  // conversation is then idle). After a stop the queue waits for the user, and steering
  // messages that the task never read join it.
  std::optional<TurnRequest> next_after(bool stopped);

  // "Now" on a queued item: it steers the running task, or starts a task when none runs (the
  // request is returned). False in `found` when there is no such item.
  std::optional<TurnRequest> queue_now(const std::string& id, bool& found);
  bool queue_drop(const std::string& id);

  bool running() const { return running_; }
  bool idle() const { return !running_ && queue_.empty(); }
  json queue_items() const;    // [{id, text}]
  json pending_items() const;  // steering not taken yet: [{id, text}]

 private:
  struct Queued {
    std::string id;
    TurnRequest request;
  };
  bool running_ = false;
  bool paused_ = false;             // the queue waits after a stop
  std::vector<TurnRequest> steer_;  // each with its one `pending` id
  std::deque<Queued> queue_;
  std::optional<TurnRequest> interrupt_;
};

}  // namespace zhost::agent
