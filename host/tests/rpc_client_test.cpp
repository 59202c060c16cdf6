/*
 * Tests RpcClient, which sends requests tagged with an rpc id through an Outbox and hands each
 * delivered reply to the call waiting on that id. The local Recorder acts as the application:
 * calls run on async threads, the test pulls each request off the recorder, then answers with a
 * message whose rpcResult is that request's id.
 */
#include "base/rpc_client.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

namespace zhost {
namespace {

// Records requests and lets the test answer them like the application would.
class Recorder : public Outbox {
 public:
  void send(const json& m) override {
    std::lock_guard lock(mutex);
    sent.push_back(m);
  }
  // Polls up to 500 times at 2 ms, about a second, and takes requests oldest first; null means
  // none came.
  json wait_request() {
    for (int i = 0; i < 500; ++i) {
      {
        std::lock_guard lock(mutex);
        if (!sent.empty()) {
          json m = sent.front();
          sent.erase(sent.begin());
          return m;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return nullptr;
  }
  std::mutex mutex;
  std::vector<json> sent;
};

TEST(RpcClient, MatchesRepliesToTheirRequestsInAnyOrder) {
  Recorder out;
  RpcClient rpc(out, std::chrono::seconds(5));
  auto a = std::async(std::launch::async, [&] { return rpc.call("secret.get", {{"key", "a"}}); });
  // The second call starts only after the first request has been seen, so first and second are
  // known to be in that order.
  json first = out.wait_request();
  auto b = std::async(std::launch::async, [&] { return rpc.call("reveal", {{"path", "/x"}}); });
  json second = out.wait_request();
  ASSERT_EQ(first["method"], "secret.get");
  ASSERT_EQ(second["params"]["path"], "/x");
  EXPECT_NE(first["rpc"], second["rpc"]);

  // Answering the second request first shows that replies are matched by id, not by order.
  EXPECT_TRUE(rpc.deliver({{"rpcResult", second["rpc"]},
                           {"ok", false},
                           {"error", "показываются только папки внутри домашней"}}));
  EXPECT_TRUE(rpc.deliver({{"rpcResult", first["rpc"]}, {"ok", true}, {"value", nullptr}}));
  auto ra = a.get();
  auto rb = b.get();
  ASSERT_TRUE(ra.ok());
  EXPECT_TRUE(ra.value().is_null());  // "no such item" is a success with null
  EXPECT_EQ(rb.error(), "показываются только папки внутри домашней");
  EXPECT_FALSE(rpc.deliver({{"rpcResult", first["rpc"]}, {"ok", true}}));  // already answered
}

TEST(RpcClient, GivesUpOnSilenceAndOnClose) {
  Recorder out;
  RpcClient rpc(out, std::chrono::milliseconds(50));
  EXPECT_EQ(rpc.call("trash", {{"path", "/x"}}).error(), "приложение не ответило на запрос trash");

  RpcClient closing(out, std::chrono::minutes(5));
  auto waiting = std::async(std::launch::async, [&] { return closing.call("secret.get", {}); });
  // The first take is the trash request left unread by the timed-out call above, and the second is
  // this secret.get. close() therefore runs while the call is waiting.
  out.wait_request();
  out.wait_request();
  closing.close();
  EXPECT_EQ(waiting.get().error(), "хост завершается");
  EXPECT_EQ(closing.call("secret.get", {}).error(), "хост завершается");
}

}  // namespace
}  // namespace zhost
