// Tasks that the host hands the agent by itself (the preview's repair of a failed dev server):
// run like a typed task, with the quoted output masked, and only when nothing else runs.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>

#include "agent/agent_module.h"
#include "agent/model_access.h"
#include "agent_fixture.h"
#include "scripted_agent.h"
#include "scripted_model_server.h"

namespace zhost::agent {
namespace {

using namespace std::chrono_literals;
using testing::ModelUrl;
using testing::ScriptedModelServer;

// How the task ended, once it has.
class Ending {
 public:
  std::function<void(bool)> callback() {
    return [this](bool stopped) {
      std::lock_guard lock(mutex_);
      ++calls_;
      stopped_ = stopped;
      changed_.notify_all();
    };
  }
  std::optional<bool> wait() {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, 20s, [&] { return calls_ > 0; })) return std::nullopt;
    return stopped_;
  }
  int calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int calls_ = 0;
  bool stopped_ = false;
};

const json kModels = {{"models", {{{"id", "scripted-model"}}}}};

class HostTaskTest : public testing::ScriptedAgentTest {
 protected:
  HostTask task(const std::string& quoted, Ending& ending) {
    return {*ws.current_project(), "Почини запуск.", quoted, ending.callback()};
  }
  // A model whose first reply writes a file: the turn then waits on its approval card.
  void start_with_a_write() {
    json script = kModels;
    script["replies"] = {
        {{"calls",
          {{{"name", "write_file"}, {"arguments", {{"path", "a.txt"}, {"content", "a"}}}}}}}};
    start(script);
  }
  bool approval_shown() { return !out.wait_type("approval").is_null(); }
};

TEST_F(HostTaskTest, RunsAsATypedTaskWithTheQuotedOutputMasked) {
  const std::string value = "sk-live-9f8e7d6c5b4a3210";
  const std::string held = "kc-only-Zq81xPw4";
  const std::string model_key = "mk-Secret-77aa11ee";
  testing::write_file(ws.root() / ".env", "API_KEY=" + value + "\n");
  native.secrets[kModelKeyItem] = model_key;
  AgentOptions options;
  options.held_secrets = [&](const std::string&) { return std::vector<std::string>{held}; };
  json script = kModels;
  script["replies"] = {{{"content", "Починил"}}};
  start(script, options);

  Ending ending;
  ASSERT_TRUE(agent->start_task(
      task("Error: bad key " + value + "\nheld " + held + "\nmodel " + model_key, ending)));
  EXPECT_EQ(ending.wait(), false);
  EXPECT_EQ(ending.calls(), 1);
  ASSERT_FALSE(finished().is_null());

  const std::string expected =
      "Почини запуск.\n\n```\nError: bad key [скрыто]\nheld [скрыто]\nmodel [скрыто]\n```";
  // What the chat shows, what is stored and what the model reads are the same text.
  json shown = out.of_type("user").at(0);
  EXPECT_EQ(shown["text"], expected);
  EXPECT_EQ(shown["sid"], "c1");
  EXPECT_EQ(shown["auto"], true) << "the chat marks the application's own task";
  json entries = ws.entries();
  ASSERT_GE(entries.size(), 2u);
  EXPECT_EQ(entries[0]["kind"], "user");
  EXPECT_EQ(entries[0]["text"], expected);
  EXPECT_EQ(entries[0]["meta"]["auto"], true);
  ASSERT_EQ(server->requests().size(), 1u);
  EXPECT_EQ(server->requests()[0]["messages"].back()["content"], expected);
  EXPECT_EQ(out.of_type("final").at(0)["text"], "Починил");
}

TEST_F(HostTaskTest, TheUsersStopEndsItAsStopped) {
  start_with_a_write();
  Ending ending;
  ASSERT_TRUE(agent->start_task(task("", ending)));
  ASSERT_TRUE(approval_shown());
  ASSERT_TRUE(agent->handle({{"type", "stop"}}));
  EXPECT_EQ(ending.wait(), true);
  EXPECT_EQ(out.of_type("user").at(0)["text"], "Почини запуск.") << "nothing quoted, nothing added";
}

TEST_F(HostTaskTest, RefusedWithoutAModelOrWhileTheProjectIsBusy) {
  // The user's own task waits on a card in the project.
  start_with_a_write();
  ASSERT_TRUE(agent->handle({{"type", "send"}, {"text", "Сделай сайт"}, {"mode", "agent"}}));
  ASSERT_TRUE(approval_shown());
  Ending busy;
  EXPECT_FALSE(agent->start_task(task("лог", busy)));
  // Also from another conversation of the same project.
  ws.set_conversation("c2");
  EXPECT_FALSE(agent->start_task(task("лог", busy)));
  ws.set_conversation("c1");
  ASSERT_TRUE(agent->handle({{"type", "stop"}}));
  ASSERT_FALSE(finished().is_null());

  // A project that is no longer on screen.
  Ending elsewhere;
  HostTask other = task("лог", elsewhere);
  other.project.root = tmp.path() / "other";
  EXPECT_FALSE(agent->start_task(other));

  // No model: the server is gone and names none.
  std::string down;
  {
    ScriptedModelServer gone(json::object());
    down = gone.url();
  }
  ModelUrl unreachable(down);
  Ending no_model;
  EXPECT_FALSE(agent->start_task(task("лог", no_model)));

  EXPECT_EQ(out.of_type("user").size(), 1u) << "only the user's own task was shown";
  EXPECT_EQ(busy.calls() + elsewhere.calls() + no_model.calls(), 0);
}

}  // namespace
}  // namespace zhost::agent
