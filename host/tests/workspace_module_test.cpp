// The workspace as the agent uses it: the first task of a new project creates its folder and
// the conversation on screen moves into it.
#include "workspace/workspace_module.h"

#include <gtest/gtest.h>

#include "testing/recording_outbox.h"
#include "testing/temp_home.h"

namespace zhost {
namespace {

namespace fs = std::filesystem;
using zhost::testing::RecordingOutbox;
using zr::testing::TempHome;

TEST(WorkspaceModule, FirstTaskCreatesTheProjectFolderAndKeepsTheConversation) {
  TempHome home;
  fs::create_directories(home.home() / "Zezodo" / "Сайт кофейни");  // the name is taken
  RecordingOutbox out;
  Worker worker("test");
  Settings settings(home.home() / "data" / "settings.json");
  WorkspaceModule workspace(out, worker, home.home() / "data", settings, AtRest::unkeyed());
  workspace.attach({&workspace});

  EXPECT_FALSE(workspace.current_project());
  const std::string sid = workspace.current_conversation();
  ASSERT_FALSE(sid.empty());

  auto made = workspace.ensure_project("Сайт кофейни: меню, цены");
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_EQ(made.value().root, fs::canonical(home.home() / "Zezodo" / "Сайт кофейни меню цены"));
  EXPECT_EQ(workspace.current_project()->id, made.value().id);
  EXPECT_EQ(workspace.current_conversation(), sid);
  // The first entry stores the conversation under the new project.
  ASSERT_TRUE(workspace.conversations()
                  .append(made.value().id, sid, {{"kind", "user"}, {"text", "Сайт кофейни"}})
                  .ok());

  // Once a project is current, the task works in it.
  auto again = workspace.ensure_project("Другая задача");
  EXPECT_EQ(again.value().id, made.value().id);

  worker.drain();
  auto projects = out.of_type("shell.projects");
  ASSERT_FALSE(projects.empty());
  EXPECT_EQ(projects.back()["current"], made.value().root.string());
  EXPECT_TRUE(out.of_type("reset").empty());  // the feed with the running task stays
  EXPECT_EQ(out.of_type("shell.view").back()["sid"], sid);
  EXPECT_EQ(out.of_type("tabs").back()["active"], sid);

  // Same name again: a numbered folder beside it.
  workspace.handle({{"type", "shell.newProject"}});
  worker.drain();
  auto second = workspace.ensure_project("Сайт кофейни: меню, цены");
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.value().root.filename(), "Сайт кофейни меню цены 2");
  worker.stop();  // its last tasks use the workspace, which goes first
}

}  // namespace
}  // namespace zhost
