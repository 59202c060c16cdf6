#pragma once
// An outbox for tests: keeps every message the module sends.

#include <mutex>
#include <string>
#include <vector>

#include "base/module.h"

namespace zhost::test {

class Recorder : public Outbox {
 public:
  void send(const json& m) override {
    std::lock_guard lock(mutex_);
    sent_.push_back(m);
  }
  // The messages of one type, in the order sent.
  std::vector<json> of(const std::string& type) {
    std::lock_guard lock(mutex_);
    std::vector<json> out;
    for (const auto& m : sent_) {
      if (m["type"] == type) out.push_back(m);
    }
    return out;
  }

 private:
  std::mutex mutex_;
  std::vector<json> sent_;
};

}  // namespace zhost::test
