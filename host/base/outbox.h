#pragma once
// The host's standard output: one JSON value per line in the protocol's text form
// (core/json_line.h).

#include <mutex>
#include <string>

#include "base/module.h"

namespace zhost {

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
