#pragma once
// Native services asked of the application with `rpc` requests; each caller waits for the
// `rpcResult` with its id, which the input loop hands to `deliver`.

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

#include "base/module.h"

namespace zhost {

class RpcClient : public NativeServices {
 public:
  RpcClient(Outbox& out, std::chrono::milliseconds timeout);

  Result<json> call(const std::string& method, const json& params) override;
  // A reply from the application; false when no request waits for it.
  bool deliver(const json& reply);
  // The host is ending: every waiting call fails at once.
  void close();

 private:
  struct Pending {
    bool answered = false;
    json reply;
  };
  Outbox& out_;
  std::chrono::milliseconds timeout_;
  std::mutex mutex_;
  std::condition_variable answered_;
  std::map<std::string, Pending> pending_;
  unsigned long next_ = 1;
  bool closed_ = false;
};

}  // namespace zhost
