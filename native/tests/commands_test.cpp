#include "core/commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/app_state.h"
#include "recording_platform.h"

namespace zr {
namespace {

using nlohmann::json;

TEST(Commands, ArgumentsAreCheckedBeforeTheCommandRuns) {
  AppState state;
  testing::RecordingPlatform platform;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  state.host.set_input(fds[1]);

  const std::vector<std::tuple<std::string, json, std::string>> rejected = {
      {"pty_write", {{"id", "1"}, {"data", "x"}},
       "invalid args `id` for command `pty_write`: invalid type: expected an integer from 0 to "
       "4294967295"},
      {"pty_resize", {{"id", 1}, {"cols", 70000}, {"rows", 10}},
       "invalid args `cols` for command `pty_resize`: invalid type: expected an integer from 0 to "
       "65535"},
      {"pty_close", {{"id", -1}}, ""},
      {"pty_close", {{"id", 1.5}}, ""},
      {"fs_create", {{"root", "/"}, {"dir", ""}, {"name", "a"}},
       "invalid args `folder` for command `fs_create`: command fs_create missing required key "
       "folder"},
      {"host_send", json::array(), ""},
      {"host_send", {{"msg", {{"rpcResult", 1}}}},
       "служебное поле rpcResult из окна не принимается"},
      {"eval", json::object(), "command eval not found"},
  };
  for (const auto& [name, args, text] : rejected) {
    const auto outcome = invoke_command(state, platform, name, args);
    ASSERT_FALSE(outcome.ok()) << name << args;
    if (!text.empty()) {
      EXPECT_EQ(outcome.error(), text);
    }
  }

  ASSERT_TRUE(invoke_command(state, platform, "host_send",
                             {{"msg", {{"type", "shell.log"}, {"text", "a"}}}})
                  .ok());
  close(fds[1]);
  state.host.set_input(-1);
  char buffer[256] = {};
  const ssize_t n = read(fds[0], buffer, sizeof buffer);
  close(fds[0]);
  // Only the accepted message reached the host.
  EXPECT_EQ(std::string(buffer, n), "{\"text\":\"a\",\"type\":\"shell.log\"}\n");
}

TEST(Commands, QuitNowClearsTheGuardAndExits) {
  AppState state;
  testing::RecordingPlatform platform;
  state.close_guard.set("• a");
  ASSERT_TRUE(invoke_command(state, platform, "quit_now", json::object()).ok());
  EXPECT_EQ(state.close_guard.text(), std::nullopt);
  EXPECT_EQ(platform.calls(), std::vector<std::string>{"exit 0"});
}

TEST(Commands, HostSendWithoutHost) {
  AppState state;
  testing::RecordingPlatform platform;
  EXPECT_EQ(invoke_command(state, platform, "host_send", {{"msg", 1}}).error(),
            "хост агента не запущен");
}

}  // namespace
}  // namespace zr
