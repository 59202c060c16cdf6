#pragma once
// The input loop's decisions for one line: replies to our service requests go to the request
// client; every message of the window is offered to each module in turn until one takes it,
// except `shell.ready` and the chat's `ready`, which every module sees.

#include <string_view>
#include <vector>

#include "base/module.h"
#include "base/rpc_client.h"

namespace zhost {

class Router {
 public:
  explicit Router(RpcClient& rpc) : rpc_(rpc) {}
  void add(Module& module) { modules_.push_back(&module); }
  const std::vector<Module*>& modules() const { return modules_; }

  // Lines that are not JSON objects with a text `type`, and types nobody handles, are logged
  // (by type, never by content) and dropped.
  void line(std::string_view text);

 private:
  RpcClient& rpc_;
  std::vector<Module*> modules_;
};

}  // namespace zhost
