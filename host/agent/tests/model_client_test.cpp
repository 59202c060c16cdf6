// The client against a real local server: streams, tool calls, failures said in words, stop.
#include "agent/model_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <thread>

#include "scripted_model_server.h"

namespace zhost::agent {
namespace {

using testing::ScriptedModelServer;

// Builds an endpoint for the scripted server from its URL, the model name that
// StreamsTheAnswerAndAssemblesCalls expects to find in the request body, and a key. The key is
// empty by default, which the locked server in FailuresSayWhatToDo answers with 401.
ModelEndpoint at(const ScriptedModelServer& server, std::string key = "") {
  return {server.url(), "scripted-model", std::move(key)};
}

// The request body holds only the messages. The model name and the stream flag are added by
// stream_chat, and the first test checks for them in what the server recorded.
json ask() { return {{"messages", json::array({{{"role", "user"}, {"content", "привет"}}})}}; }

// A port on which nothing listens: taken from a server that is gone.
std::string closed_url() {
  std::string url;
  {
    // The empty script is enough because this server is never asked anything. Its destructor runs
    // at the closing brace, so the port is released and only the URL is kept.
    ScriptedModelServer gone(json::object());
    url = gone.url();
  }
  return url;
}

TEST(ModelClient, StreamsTheAnswerAndAssemblesCalls) {
  // One reply with two content pieces, reasoning, one call whose arguments are an object, and
  // usage. The server streams the reasoning first, then each piece, then the call split into two
  // fragments.
  ScriptedModelServer server(
      json{{"replies",
            {{{"content", {"Сейчас ", "создам"}},
              {"reasoning", "нужен файл"},
              {"calls",
               {{{"name", "write_file"},
                 {"arguments", {{"path", "index.html"}, {"content", "<h1>Привет</h1>"}}}}}},
              {"usage", {{"prompt_tokens", 50}, {"completion_tokens", 7}}}}}}});
  StopSignal stop;
  std::vector<std::string> pieces;
  std::string reasoning;
  // The first callback receives content pieces and the second receives reasoning text.
  auto reply = stream_chat(at(server), ask(),
                           {[&](std::string_view s) { pieces.emplace_back(s); },
                            [&](std::string_view s) { reasoning += s; }},
                           stop);
  ASSERT_TRUE(reply.ok()) << reply.error();
  // The pieces must match the server's events one for one, so the client neither merges nor splits
  // them.
  EXPECT_EQ(pieces, (std::vector<std::string>{"Сейчас ", "создам"}));
  EXPECT_EQ(reasoning, "нужен файл");
  ASSERT_EQ(reply.value().calls.size(), 1u);
  // The arguments reached the client as two fragments cut near their middle, so parsing them as
  // JSON checks that the fragments were joined.
  json args = json::parse(reply.value().calls[0].arguments);
  EXPECT_EQ(args["content"], "<h1>Привет</h1>");
  // The total is prompt plus completion tokens: 50 + 7 = 57.
  EXPECT_EQ(reply.value().usage->total(), 57);
  // The request names the model and asks for a stream.
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["model"], "scripted-model");
  EXPECT_EQ(requests[0]["stream"], true);
}

TEST(ModelClient, ServerThatDoesNotStreamStillWorks) {
  // With "stream": false the server answers with one whole chat.completion object. It carries two
  // calls whose arguments are the raw text "{}".
  ScriptedModelServer server(json{{"replies",
                                   {{{"stream", false},
                                     {"content", "целиком"},
                                     {"calls",
                                      {{{"name", "list_dir"}, {"arguments", "{}"}},
                                       {{"name", "read_file"}, {"arguments", "{}"}}}}}}}});
  StopSignal stop;
  std::string streamed;
  auto reply =
      stream_chat(at(server), ask(), {[&](std::string_view s) { streamed += s; }, {}}, stop);
  ASSERT_TRUE(reply.ok()) << reply.error();
  // Without a stream, the whole content still reaches the content callback.
  EXPECT_EQ(streamed, "целиком");
  ASSERT_EQ(reply.value().calls.size(), 2u);
  // The calls keep the order of the server's tool_calls array.
  EXPECT_EQ(reply.value().calls[1].name, "read_file");
}

TEST(ModelClient, FailuresSayWhatToDo) {
  // failing answers its first chat request with 500 and the scripted message. locked has a key but
  // no replies, so any request without "Bearer sesame" gets 401.
  ScriptedModelServer failing(json{{"replies", {{{"status", 500}, {"error", "out of memory"}}}}});
  ScriptedModelServer locked(json{{"key", "sesame"}});
  struct Case {
    const char* name;
    ModelEndpoint endpoint;
    // Each string in said only has to appear somewhere in the error text; it is not the whole
    // message.
    std::vector<std::string> said;
  };
  // The cases cover a refused connection, a URL that is not an address, a server error, a missing
  // key and a wrong key. The expected texts name what the user can change, such as
  // ZEZODO_MODEL_URL or model.key.
  const std::vector<Case> cases = {
      {"nobody listens", {closed_url(), "m", ""}, {"Модель недоступна", "ZEZODO_MODEL_URL"}},
      {"not even an address", {"::::", "m", ""}, {"Модель недоступна"}},
      {"server error", at(failing), {"500", "out of memory"}},
      {"key missing", at(locked), {"401", "model.key"}},
      {"key wrong", at(locked, "guess"), {"401"}},
  };
  for (const Case& c : cases) {
    StopSignal stop;
    auto reply = stream_chat(c.endpoint, ask(), {}, stop);
    ASSERT_FALSE(reply.ok()) << c.name;
    for (const std::string& part : c.said) {
      EXPECT_NE(reply.error().find(part), std::string::npos) << c.name << ": " << reply.error();
    }
  }
  StopSignal stop;
  // The same locked server accepts the right key, so the 401s above came from the key alone.
  EXPECT_TRUE(stream_chat(at(locked, "sesame"), ask(), {}, stop).ok());
}

TEST(ModelClient, KeyNeverCrossesANetworkInTheClear) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"https://api.example.com/v1", true}, {"HTTPS://api.example.com/v1", true},
      {"http://127.0.0.1:11434/v1", true},  {"http://127.1.2.3/v1", true},
      {"http://localhost:8080/v1", true},   {"http://[::1]:8080/v1", true},
      {"http://user@127.0.0.1:1/v1", true}, {"http://192.168.1.5:11434/v1", false},
      {"http://api.example.com/v1", false}, {"http://127.0.0.1.evil.com/v1", false},
      {"http://127.0.0.999/v1", false},     {"http://localhost.evil.com/v1", false},
      {"http://evil.com/127.0.0.1", false}, {"http://127.0.0.1@evil.com/v1", false},
      {"ftp://127.0.0.1/v1", false},        {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(key_allowed(c.url), c.allowed) << c.url;
}

// A proxy set for the outside world never sees a request to any loopback address, where the
// key travels without https.
TEST(ModelClient, LoopbackRequestsNeverGoThroughAProxy) {
  int proxy = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(proxy, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(proxy, 4), 0);
  ::getsockname(proxy, reinterpret_cast<sockaddr*>(&addr), &len);
  // proxied counts the connections the proxy accepted; done tells the listener thread to end.
  std::atomic<int> proxied{0};
  std::atomic<bool> done{false};
  std::thread listener([&] {
    while (!done) {
      pollfd p{proxy, POLLIN, 0};
      // The 50 ms poll timeout lets the loop see done instead of blocking in accept.
      if (::poll(&p, 1, 50) == 1) {
        int c = ::accept(proxy, nullptr, nullptr);
        if (c >= 0) {
          ++proxied;
          ::close(c);  // the client fails at once instead of waiting for an answer
        }
      }
    }
  });
  const std::string proxy_url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
  ::setenv("http_proxy", proxy_url.c_str(), 1);
  // Each loopback host gets a request that carries a key. The URL comes from closed_url, so the
  // request itself fails and its result is ignored; only a connection to the proxy would count.
  for (std::string host : {"127.0.0.1", "127.0.0.2", "127.1.2.3", "localhost"}) {
    std::string url = closed_url();
    url.replace(url.find("127.0.0.1"), 9, host);
    (void)list_models({url, "m", "sk-test"});
  }
  ::unsetenv("http_proxy");
  // done is set before join, otherwise the listener never leaves its loop.
  done = true;
  listener.join();
  ::close(proxy);
  EXPECT_EQ(proxied, 0);
}

TEST(ModelClient, StopCancelsARequestThatWouldNeverEnd) {
  // After "начинаю" the hung reply keeps the stream open, sending a keep-alive comment every 20
  // ms, so without stop the call would never return.
  ScriptedModelServer server(json{{"replies", {{{"content", "начинаю"}, {"hang", true}}}}});
  StopSignal stop;
  std::promise<void> first_piece;
  // stream_chat runs on another thread because it blocks until it is stopped.
  auto done = std::async(std::launch::async, [&] {
    bool said = false;
    return stream_chat(at(server), ask(),
                       {[&](std::string_view) {
                          // A std::promise may be set only once, so the said flag keeps later
                          // pieces from setting it again.
                          if (!said) first_piece.set_value();
                          said = true;
                        },
                        {}},
                       stop);
  });
  // Waiting for the first piece makes the stop arrive while the stream is open, not before the
  // request is sent.
  first_piece.get_future().wait();
  stop.stop();
  auto reply = done.get();
  EXPECT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), kRequestStopped);
}

TEST(ModelClient, ListsModelsWithTheirContextWhereTold) {
  // Context limits appear in three shapes: context_length, max_model_len and meta.n_ctx_train. A
  // model with none has no limit, and an entry without "id" is expected to be dropped.
  ScriptedModelServer server(json{{"models",
                                   {{{"id", "small"}, {"context_length", 8192}},
                                    {{"id", "vllm"}, {"max_model_len", 32768}},
                                    {{"id", "llama"}, {"meta", {{"n_ctx_train", 4096}}}},
                                    {{"id", "plain"}},
                                    {{"name", "no id, skipped"}}}}});
  auto models = list_models(at(server));
  ASSERT_TRUE(models.ok()) << models.error();
  // Five entries minus the one without an id gives 4.
  ASSERT_EQ(models.value().size(), 4u);
  EXPECT_EQ(models.value()[0].context_limit, 8192);
  EXPECT_EQ(models.value()[1].context_limit, 32768);
  EXPECT_EQ(models.value()[2].context_limit, 4096);
  // The model "plain" gives no field, so context_limit holds no value.
  EXPECT_FALSE(models.value()[3].context_limit);
  // Listing fails when nothing listens at the URL.
  EXPECT_FALSE(list_models({closed_url(), "", ""}).ok());
}

}  // namespace
}  // namespace zhost::agent
