#pragma once
// The host's standard output: one compact JSON value per line, members in key order.

#include <mutex>
#include <string>

#include "base/module.h"

namespace zhost {

// Compact, key-ordered, never throwing: invalid UTF-8 inside strings becomes U+FFFD.
std::string to_line(const json& message);

class FdOutbox : public Outbox {
 public:
  explicit FdOutbox(int fd) : fd_(fd) {}
  // A failed write (the application closed our output) is dropped: the host is ending anyway.
  void send(const json& message) override;

 private:
  int fd_;
  std::mutex mutex_;
};

}  // namespace zhost
