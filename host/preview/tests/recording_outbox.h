/*
 * Test outbox that records every message sent to it under one mutex and lets a test thread block
 * until a matching message shows up. send appends and wakes every waiter through the condition
 * variable, while sent, size and of_type copy or count the record under the same lock. wait_for
 * rescans the record from an index each time it is woken. A test takes size() before an action and
 * passes it as `from` so only later messages are looked at.
 */
#pragma once
// An outbox that keeps every message, for tests that wait for the module's answers.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/module.h"

namespace zhost::preview::testing {

class RecordingOutbox : public Outbox {
 public:
  void send(const json& message) override {
    std::lock_guard lock(mutex_);
    sent_.push_back(message);
    changed_.notify_all();
  }

  std::vector<json> sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return sent_.size();
  }
  // A message with no type field counts as type "", and a `from` at or past the end yields an
  // empty vector.
  std::vector<json> of_type(const std::string& type, std::size_t from = 0) const {
    std::vector<json> out;
    std::lock_guard lock(mutex_);
    for (std::size_t i = from; i < sent_.size(); ++i) {
      if (sent_[i].value("type", "") == type) out.push_back(sent_[i]);
    }
    return out;
  }

  // The first message at or after `from` whose type is `type` and that satisfies `pred`.
  std::optional<json> wait_for(const std::string& type, std::size_t from = 0,
                               std::function<bool(const json&)> pred = nullptr,
                               std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    std::optional<json> found;
    // The predicate runs on each wake and once more at timeout; `found` is set only when a match
    // is seen, so a timeout returns nullopt.
    changed_.wait_for(lock, limit, [&] {
      for (std::size_t i = from; i < sent_.size(); ++i) {
        if (sent_[i].value("type", "") == type && (!pred || pred(sent_[i]))) {
          found = sent_[i];
          return true;
        }
      }
      return false;
    });
    return found;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<json> sent_;
};

}  // namespace zhost::preview::testing
