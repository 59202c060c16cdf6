#pragma once
// The input loop's decisions for one line: replies to our service requests go to the request
// client; every message of the window goes to the handler its type is registered with, except
// `shell.ready` and the chat's `ready`, which reach every module that answers them.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/module.h"
#include "base/rpc_client.h"

namespace zhost {

class Router {
 public:
  explicit Router(RpcClient& rpc) : rpc_(rpc) {}
  // Indexes the module's handlers. A type that another module already answers is a fault of the
  // build, found at start: std::logic_error names it.
  void add(Module& module);
  const std::vector<Module*>& modules() const { return modules_; }

  // Lines that are not JSON objects with a text `type`, and types nobody handles, are logged
  // (by type, never by content) and dropped.
  void line(std::string_view text);

 private:
  RpcClient& rpc_;
  std::vector<Module*> modules_;
  std::unordered_map<std::string, std::vector<Handler>> handlers_;
};

}  // namespace zhost
