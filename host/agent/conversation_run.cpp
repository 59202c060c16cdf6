/*
 * Decides where each user message goes in one conversation and picks the next task when one ends.
 * deliver() starts a task when none runs; otherwise it queues, interrupts or steers. The running
 * task takes steering through take_steer(). next_after() picks the interrupt first, then leftover
 * steering merged into one request, then the head of the queue unless paused. Queued and steering
 * items carry random ids, which queue_now, queue_drop and the pending list use.
 */
#include "agent/conversation_run.h"

#include "base/text.h"

namespace zhost::agent {

ConversationRun::Delivery ConversationRun::deliver(const TurnRequest& request,
                                                   const std::string& how) {
  // With no task running, `how` is ignored, and the new start also lifts a pause left by an
  // earlier stop.
  if (!running_) {
    running_ = true;
    paused_ = false;
    return Delivery::start;
  }
  if (how == "queue") {
    queue_.push_back({random_hex(6), request});
    return Delivery::queue;
  }
  if (how == "interrupt") {
    // A second interruption before the first took effect: the earlier one waits first in line.
    if (interrupt_) queue_.push_front({random_hex(6), *interrupt_});
    interrupt_ = request;
    return Delivery::interrupt;
  }
  // Any other `how` steers; its pending id lets the window show the message until the task takes
  // it.
  steer_.push_back(request);
  steer_.back().pending = {random_hex(6)};
  return Delivery::steer;
}

std::vector<TurnRequest> ConversationRun::take_steer() { return std::exchange(steer_, {}); }

std::optional<TurnRequest> ConversationRun::next_after(bool stopped) {
  std::optional<TurnRequest> next;
  // An interrupt runs even after a stop, and it lifts the pause.
  if (interrupt_) {
    next = std::exchange(interrupt_, std::nullopt);
    paused_ = false;
  } else if (!steer_.empty() && !stopped) {
    // Written while the task was finishing: a task of its own.
    next = steer_.front();
    // For example, steering "a" and "b" becomes one request "a\n\nb" with both sets of attachments
    // and pending ids.
    for (std::size_t i = 1; i < steer_.size(); ++i) {
      next->text += "\n\n" + steer_[i].text;
      for (const json& a : steer_[i].attachments) next->attachments.push_back(a);
      for (const std::string& id : steer_[i].pending) next->pending.push_back(id);
    }
    steer_.clear();
  } else if (stopped) {
    paused_ = true;
  } else if (!paused_ && !queue_.empty()) {
    next = queue_.front().request;
    queue_.pop_front();
  }
  // Steering still held here, left unread after a stop or when an interrupt was picked, moves to
  // the end of the queue with new ids, so it is not lost.
  for (TurnRequest& kept : take_steer()) {
    kept.pending.clear();  // no longer pending: it waits in the queue
    queue_.push_back({random_hex(6), std::move(kept)});
  }
  // running_ follows whether a task was returned, so after an idle result the next deliver()
  // starts a task.
  running_ = next.has_value();
  return next;
}

// A found item leaves the queue either way; while a task runs it becomes steering and keeps its
// queue id as its pending id.
std::optional<TurnRequest> ConversationRun::queue_now(const std::string& id, bool& found) {
  found = false;
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    if (it->id != id) continue;
    found = true;
    TurnRequest request = it->request;
    queue_.erase(it);
    if (running_) {
      steer_.push_back(request);
      steer_.back().pending = {id};
      return std::nullopt;
    }
    running_ = true;
    paused_ = false;
    return request;
  }
  return std::nullopt;
}

bool ConversationRun::queue_drop(const std::string& id) {
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    if (it->id == id) {
      queue_.erase(it);
      return true;
    }
  }
  return false;
}

json ConversationRun::queue_items() const {
  json items = json::array();
  for (const Queued& q : queue_) items.push_back({{"id", q.id}, {"text", q.request.text}});
  return items;
}

json ConversationRun::pending_items() const {
  json items = json::array();
  for (const TurnRequest& r : steer_)
    for (const std::string& id : r.pending) items.push_back({{"id", id}, {"text", r.text}});
  return items;
}

}  // namespace zhost::agent
