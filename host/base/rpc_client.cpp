/*
 * Sends rpc requests through the outbox and blocks the calling thread until deliver stores the
 * matching reply, the timeout passes or close is called. Pending entries live in a map keyed by id
 * under one mutex, and the condition variable wakes every waiter, each checking only its own
 * entry.
 */
#include "base/rpc_client.h"

namespace zhost {

RpcClient::RpcClient(Outbox& out, std::chrono::milliseconds timeout)
    : out_(out), timeout_(timeout) {}

Result<json> RpcClient::call(const std::string& method, const json& params) {
  std::string id;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return fail("хост завершается");
    id = "h" + std::to_string(next_++);
    // The entry exists before the request is sent, so a reply that arrives before the wait begins
    // is stored rather than refused by deliver.
    pending_[id];
  }
  out_.send({{"rpc", id}, {"method", method}, {"params", params}});

  std::unique_lock lock(mutex_);
  bool answered =
      answered_.wait_for(lock, timeout_, [&] { return closed_ || pending_[id].answered; });
  // The entry is erased on every outcome, so a reply arriving after a timeout finds no id and
  // deliver returns false.
  Pending result = std::move(pending_[id]);
  pending_.erase(id);
  if (!answered || !result.answered) {
    return fail(closed_ ? "хост завершается" : "приложение не ответило на запрос " + method);
  }
  const json& reply = result.reply;
  // A reply with ok true yields its value field, or null when it has none.
  if (reply.value("ok", false)) return reply.value("value", json());
  const auto error = reply.find("error");
  return fail(error != reply.end() && error->is_string() ? error->get<std::string>()
                                                         : "запрос " + method + " не выполнен");
}

bool RpcClient::deliver(const json& reply) {
  const auto id = reply.find("rpcResult");
  if (id == reply.end() || !id->is_string()) return false;
  {
    std::lock_guard lock(mutex_);
    auto it = pending_.find(id->get<std::string>());
    if (it == pending_.end()) return false;
    it->second.answered = true;
    it->second.reply = reply;
  }
  answered_.notify_all();
  return true;
}

void RpcClient::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  answered_.notify_all();
}

}  // namespace zhost
