#pragma once
// The agent module wired to the scripted model server, for tests of whole tasks: a real project
// folder and conversation store, the window as a recording outbox, an in-memory keychain.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "agent/agent_module.h"
#include "agent_fixture.h"
#include "scripted_model_server.h"

namespace zhost::agent::testing {

class ScriptedAgentTest : public ::testing::Test {
 protected:
  void start(json script, AgentOptions options = {}) {
    server = std::make_unique<ScriptedModelServer>(std::move(script));
    url = std::make_unique<ModelUrl>(server->url());
    agent = make_agent_module(out, native, ws, options);
  }
  void TearDown() override {
    if (agent) agent->shutdown();
    agent.reset();
    url.reset();
    server.reset();
  }
  void send(json m) { ASSERT_TRUE(agent->handle(m)) << m; }
  // A task typed into the chat, in the agent mode with automatic power.
  void task(const std::string& text, const std::string& how = "", const std::string& kind = "") {
    json m = {{"type", "send"}, {"text", text}, {"mode", "agent"}, {"power", "auto"}};
    if (!how.empty()) m["how"] = how;
    if (!kind.empty()) m["kind"] = kind;
    send(m);
  }
  // The n-th end of a turn (from 1), once it is there.
  json finished(int n = 1, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return out.wait_nth(
        [](const json& m) { return m.value("type", "") == "busy" && m.value("on", true) == false; },
        n, 0, limit);
  }

  TempDir tmp;
  FakeWorkspace ws{tmp.path()};
  RecordingOutbox out;
  FakeNative native;
  std::unique_ptr<ScriptedModelServer> server;
  std::unique_ptr<ModelUrl> url;
  std::unique_ptr<Agent> agent;
};

}  // namespace zhost::agent::testing
