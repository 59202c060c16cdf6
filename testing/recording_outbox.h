#pragma once
// An outbox for host tests: keeps every message a module sends and lets the test wait for one.
// The waits give null when nothing matching came within the limit.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/module.h"

namespace zhost::testing {

class RecordingOutbox : public Outbox {
 public:
  using Match = std::function<bool(const json&)>;

  void send(const json& message) override {
    std::lock_guard lock(mutex_);
    messages_.push_back(message);
    changed_.notify_all();
  }

  std::vector<json> all() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return messages_.size();
  }
  void clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
  }
  // The messages of one type from the `from`-th on, in the order sent.
  std::vector<json> of_type(const std::string& type, std::size_t from = 0) const {
    std::lock_guard lock(mutex_);
    std::vector<json> out;
    for (std::size_t i = from; i < messages_.size(); ++i) {
      if (messages_[i].value("type", "") == type) out.push_back(messages_[i]);
    }
    return out;
  }

  // The `n`-th (from 1) message at or after the `from`-th that matches.
  json wait_nth(const Match& match, int n, std::size_t from = 0,
                std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
    std::unique_lock lock(mutex_);
    json found;
    changed_.wait_for(lock, limit, [&] {
      int seen = 0;
      for (std::size_t i = from; i < messages_.size(); ++i) {
        if (match(messages_[i]) && ++seen == n) {
          found = messages_[i];
          return true;
        }
      }
      return false;
    });
    return found;
  }
  json wait_for(const Match& match,
                std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
    return wait_nth(match, 1, 0, limit);
  }
  // The first message of `type` at or after the `from`-th for which `also` holds.
  json wait_type(const std::string& type, std::size_t from = 0, const Match& also = nullptr,
                 std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
    return wait_nth(
        [&](const json& m) { return m.value("type", "") == type && (!also || also(m)); }, 1, from,
        limit);
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<json> messages_;
};

}  // namespace zhost::testing
