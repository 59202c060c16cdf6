// Connectors as local tool servers: a real server from npm that we did not write, a turn in
// which the model calls its tool, and servers that crash, hang or answer garbage.
#include <gtest/gtest.h>

#include <cctype>
#include <csignal>

#include "agent/agent_module.h"
#include "agent/connectors.h"
#include "agent/mcp_server.h"
#include "agent_fixture.h"
#include "base/atomic_file.h"
#include "scripted_agent.h"
#include "scripted_model_server.h"

namespace zhost::agent {
namespace {

using testing::FakeNative;
using testing::TempDir;

// Entry script of the public server-everything package inside the source tree's node_modules.
// Every test that uses it needs that folder installed and `node` on the PATH.
const std::string kEverything =
    std::string(ZR_SOURCE_DIR) +
    "/node_modules/@modelcontextprotocol/server-everything/dist/index.js";

// Builds one catalogue item in the shape that connectors.json stores. The id is also used as the
// title, and command plus args are what gets spawned. The fixture below switches each entry on
// before the agent starts.
json entry(const std::string& id, const std::string& command, json args) {
  return {
      {"id", id}, {"title", id}, {"about", "для проверки"}, {"command", command}, {"args", args}};
}

// The host ignores SIGPIPE (a server that exits must not end it); so do these tests.
const bool kNoSigpipe = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;

// Drives the MCP client on its own, with no agent: start the node process over stdio within 30 s,
// list its tools, call echo, then stop. The Cyrillic message checks that non-ASCII text survives
// the trip in both directions.
TEST(McpServer, TalksToARealServer) {
  ASSERT_TRUE(kNoSigpipe);
  McpServer server("everything");
  ASSERT_TRUE(server.start({"node", {kEverything, "stdio"}, {}}, std::chrono::seconds(30)).ok());
  auto tools = server.list_tools(std::chrono::seconds(30));
  ASSERT_TRUE(tools.ok()) << tools.error();
  bool echo = false;
  // Any listed tool named "echo" counts. Entries with no name read as an empty string and never
  // match.
  for (const json& t : tools.value()) echo = echo || t.value("name", "") == "echo";
  EXPECT_TRUE(echo);
  auto result = server.call_tool("echo", {{"message", "привет"}}, std::chrono::seconds(30));
  ASSERT_TRUE(result.ok()) << result.error();
  // The tool result arrives as MCP content blocks. The first block's text is the message with the
  // server's own "Echo: " prefix.
  EXPECT_EQ(result.value()["content"][0]["text"], "Echo: привет");
  server.stop();
  EXPECT_FALSE(server.running());
}

// Writes a connector catalogue into the temp data folder, switches every entry on, and hands the
// Connectors object to the scripted agent. Model replies can then name connector tools.
class ConnectorTurn : public testing::ScriptedAgentTest {
 protected:
  // The order is needed. The catalogue file must exist before Connectors is built on the data
  // folder. Entries must be on before the agent starts, so that their tools are offered in the
  // first model request.
  void start(json catalogue, json replies, ConnectorLimits limits = {}) {
    ASSERT_TRUE(
        write_json_atomic(tmp.path() / "data" / "connectors.json", {{"items", catalogue}}).ok());
    connectors = std::make_unique<Connectors>(tmp.path() / "data", native, limits);
    for (const json& e : catalogue) ASSERT_TRUE(connectors->set_on(e["id"], true).ok());
    AgentOptions options;
    options.connectors = connectors.get();
    ScriptedAgentTest::start(json{{"replies", replies}}, options);
  }
  // Real tool servers start slowly on a loaded machine.
  json finished(int n) { return ScriptedAgentTest::finished(n, std::chrono::seconds(60)); }

  // AgentOptions receives only the raw pointer, so this member keeps the object alive for the
  // whole test.
  std::unique_ptr<Connectors> connectors;
};

// The first scripted reply calls the connector tool and the second answers in text. A connector
// tool's name is the connector id and the server's tool name joined by a double underscore, e.g.
// everything__echo.
TEST_F(ConnectorTurn, TheModelCallsARealServersToolAndReadsItsResult) {
  start(json::array({entry("everything", "node", {kEverything, "stdio"})}),
        {{{"calls", {{{"name", "everything__echo"}, {"arguments", {{"message", "привет"}}}}}}},
         {{"content", "Сервер ответил."}}});
  task("Позови эхо");
  ASSERT_FALSE(finished(1).is_null());
  auto requests = server->requests();
  // Exactly two model requests: one that offers the tools, and one that carries the tool's result
  // back.
  ASSERT_EQ(requests.size(), 2u);
  bool offered = false;
  for (const json& t : requests[0]["tools"])
    offered = offered || t["function"]["name"] == "everything__echo";
  EXPECT_TRUE(offered);
  // The last message of the second request is the tool answer, unwrapped from its content block
  // down to the plain echo text.
  EXPECT_EQ(requests[1]["messages"].back()["content"], "Echo: привет");
  json done = out.wait_type("stepDone");
  EXPECT_EQ(done["ok"], true);
  EXPECT_TRUE(out.of_type("approval").empty());  // echo says it changes nothing
  EXPECT_EQ(out.of_type("final").at(0)["text"], "Сервер ответил.");
}

// The model calls the same changing tool twice. The first card is allowed and the second denied,
// and the third reply ends the turn.
TEST_F(ConnectorTurn, AToolThatChangesThingsAsksFirst) {
  const json toggle = {{"name", "everything__toggle-simulated-logging"},
                       {"arguments", json::object()}};
  start(json::array({entry("everything", "node", {kEverything, "stdio"})}),
        json::array({json{{"calls", json::array({toggle})}}, json{{"calls", json::array({toggle})}},
                     json{{"content", "Готово."}}}));
  task("Включи журнал");
  json card = out.wait_type("approval");
  ASSERT_FALSE(card.is_null());
  EXPECT_EQ(card["tool"], "everything__toggle-simulated-logging");
  ASSERT_TRUE(agent->handle({{"type", "cardReply"}, {"id", card["id"]}, {"choice", "allow"}}));
  // Waits for the second approval message, because the first one is already in the output.
  json second = out.wait_nth([](const json& m) { return m.value("type", "") == "approval"; }, 2);
  ASSERT_FALSE(second.is_null());
  ASSERT_TRUE(agent->handle({{"type", "cardReply"}, {"id", second["id"]}, {"choice", "deny"}}));
  ASSERT_FALSE(finished(1).is_null());
  auto requests = server->requests();
  // One request before each call and one after each answer: initial, after the allowed call, after
  // the denied call.
  ASSERT_EQ(requests.size(), 3u);
  // The server's log notifications in between are not taken for the answer.
  std::string allowed = requests[1]["messages"].back()["content"];
  EXPECT_NE(allowed.find("logging"), std::string::npos) << allowed;
  // A denied call still gets a tool message, and the model reads the refusal there.
  std::string denied = requests[2]["messages"].back()["content"];
  EXPECT_NE(denied.find("отклонил"), std::string::npos) << denied;
}

TEST_F(ConnectorTurn, BrokenServersEndAsFailedStepsAndTheHostGoesOn) {
  ConnectorLimits limits;
  // A 2 s start limit keeps the hang and garbage cases short, and the expected "hang" text below
  // quotes the same number. The garbage server reads one line, the client's first request, and
  // then prints text that is not JSON.
  limits.start = std::chrono::seconds(2);
  start(
      json::array({entry("crash", "sh", {"-c", "exit 3"}), entry("hang", "sh", {"-c", "sleep 30"}),
                   entry("garbage", "sh", {"-c", "read line; echo 'не JSON'; sleep 30"}),
                   entry("missing", "zr-no-such-command", json::array())}),
      {{{"content", "Первый ответ."}}, {{"content", "Второй ответ."}}}, limits);
  task("Задача");
  ASSERT_FALSE(finished(1).is_null());
  std::vector<std::string> texts;
  for (const json& m : out.of_type("stepDone")) {
    EXPECT_EQ(m["ok"], false);
    texts.push_back(m.value("text", ""));
  }
  // One failed stepDone per broken connector, in catalogue order; none of them ends the task.
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_NE(texts[0].find("Коннектор «crash»: сервер завершился"), std::string::npos) << texts[0];
  EXPECT_NE(texts[1].find("Коннектор «hang»: не ответил за 2 с"), std::string::npos) << texts[1];
  EXPECT_NE(texts[2].find("Коннектор «garbage»: ответ не по протоколу MCP"), std::string::npos)
      << texts[2];
  // The missing command fails when it is spawned, so its message names the command rather than a
  // time or protocol fault.
  EXPECT_NE(texts[3].find("не запускается команда «zr-no-such-command»"), std::string::npos)
      << texts[3];
  EXPECT_EQ(out.of_type("final").at(0)["text"], "Первый ответ.");
  // The sheet says so, and the next task runs as well.
  for (const json& item : connectors->items())
    EXPECT_EQ(item["state"], item["id"] == "missing"
                                 ? "Нет команды «zr-no-such-command» — нужен Node.js"
                                 : "Не запускается");
  // A second task on the same agent shows the host survived; the second scripted reply becomes the
  // second final.
  task("Ещё задача");
  ASSERT_FALSE(finished(2).is_null());
  EXPECT_EQ(out.of_type("final").at(1)["text"], "Второй ответ.");
}

// check() starts the server for real and does not call the model, so the reply script is empty.
// The note lists the server's tools, and the item's state turns to "ready".
TEST_F(ConnectorTurn, CheckReallyStartsTheServer) {
  start(json::array({entry("everything", "node", {kEverything, "stdio"})}), json::array());
  auto note = connectors->check("everything");
  ASSERT_TRUE(note.ok()) << note.error();
  EXPECT_NE(note.value().find("Соединение работает"), std::string::npos);
  EXPECT_NE(note.value().find("echo"), std::string::npos);
  EXPECT_EQ(connectors->items().at(0)["state"], "ready");
}

// A fresh data folder's catalogue runs each `npx` package at a fixed release.
TEST(Connectors, ShippedEntriesArePinnedToAVersion) {
  // Connectors on an empty data folder. The items() call below makes it write the default
  // catalogue, which is then read back from disk.
  TempDir tmp;
  FakeNative native;
  Connectors connectors(tmp.path(), native);
  ASSERT_FALSE(connectors.items().empty());  // writes the catalogue a user may extend
  const json shipped = read_json_or(tmp.path() / "connectors.json", json())["items"];
  int pinned = 0;
  for (const json& e : shipped) {
    if (e["command"] != "npx") continue;
    // For npx entries the package is args[1]; at() throws if it is missing, which fails the test.
    const std::string package = e["args"].at(1);
    const auto at = package.rfind('@');
    ASSERT_TRUE(at != std::string::npos && at > 0) << package;
    // A digit must follow the '@', so a tag such as "latest" fails. The unsigned char cast keeps
    // isdigit defined for bytes above 127.
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(package[at + 1]))) << package;
    ++pinned;
  }
  // At least one npx entry must exist, otherwise the loop proves nothing.
  EXPECT_GT(pinned, 0);
}

}  // namespace
}  // namespace zhost::agent
