/*
 * Tests command dispatch through invoke_command: arguments are checked against each command's
 * expected types before anything runs, quit_now clears the close guard and asks the platform to
 * exit, and host_send writes JSON lines to the host's input without blocking the caller.
 * Host-facing tests give state.host a pipe's write end through set_input and read the other end to
 * see exactly what arrived.
 */
#include "core/commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

#include "core/app_state.h"
#include "testing/recording_platform.h"

namespace zr {
namespace {

using nlohmann::json;

// Runs a command and waits for its outcome, wherever it finishes.
Result<json> run(AppState& state, Platform& platform, std::string_view name, const json& args) {
  // The callback may run on another thread, so the result is handed over through a promise and
  // get() blocks until the callback has set it.
  std::promise<Result<json>> outcome;
  invoke_command(state, platform, name, args,
                 [&](Result<json> r) { outcome.set_value(std::move(r)); });
  return outcome.get_future().get();
}

TEST(Commands, ArgumentsAreCheckedBeforeTheCommandRuns) {
  AppState state;
  testing::RecordingPlatform platform;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Whatever host_send forwards lands in the pipe and can be read back from fds[0].
  state.host.set_input(fds[1]);

  // Each entry is a command name, its arguments and the expected error text. An empty text only
  // requires a failure, as for a negative or fractional id, neither of which is an integer in
  // range.
  const std::vector<std::tuple<std::string, json, std::string>> rejected = {
      {"pty_write",
       {{"id", "1"}, {"data", "x"}},
       "invalid args `id` for command `pty_write`: invalid type: expected an integer from 0 to "
       "4294967295"},
      {"pty_resize",
       {{"id", 1}, {"cols", 70000}, {"rows", 10}},
       "invalid args `cols` for command `pty_resize`: invalid type: expected an integer from 0 to "
       "65535"},
      {"pty_close", {{"id", -1}}, ""},
      {"pty_close", {{"id", 1.5}}, ""},
      {"fs_create",
       {{"root", "/"}, {"dir", ""}, {"name", "a"}},
       "invalid args `folder` for command `fs_create`: command fs_create missing required key "
       "folder"},
      {"host_send", json::array(), ""},
      {"host_send",
       {{"msg", {{"rpcResult", 1}}}},
       "служебное поле rpcResult из окна не принимается"},
      {"eval", json::object(), "command eval not found"},
  };
  for (const auto& [name, args, text] : rejected) {
    const auto outcome = run(state, platform, name, args);
    ASSERT_FALSE(outcome.ok()) << name << args;
    if (!text.empty()) {
      EXPECT_EQ(outcome.error(), text);
    }
  }

  // Sent after every rejected call, so if rejection really happens before running, this is the
  // only line the pipe holds.
  ASSERT_TRUE(
      run(state, platform, "host_send", {{"msg", {{"type", "shell.log"}, {"text", "a"}}}}).ok());
  close(fds[1]);
  state.host.set_input(-1);
  char buffer[256] = {};
  // The expected line has its keys in sorted order and ends in a newline: the message goes out as
  // re-serialised JSON, one value per line.
  const ssize_t n = read(fds[0], buffer, sizeof buffer);
  close(fds[0]);
  // Only the accepted message reached the host.
  EXPECT_EQ(std::string(buffer, n), "{\"text\":\"a\",\"type\":\"shell.log\"}\n");
}

TEST(Commands, QuitNowClearsTheGuardAndExits) {
  AppState state;
  testing::RecordingPlatform platform;
  // The guard is given text so that quit_now has something to clear.
  state.close_guard.set("• a");
  ASSERT_TRUE(run(state, platform, "quit_now", json::object()).ok());
  EXPECT_EQ(state.close_guard.text(), std::nullopt);
  // RecordingPlatform logs each call as text; exactly one exit with code 0 is expected.
  EXPECT_EQ(platform.calls(), std::vector<std::string>{"exit 0"});
}

TEST(Commands, HostSendWithoutHost) {
  AppState state;
  testing::RecordingPlatform platform;
  // state.host never got an input here, so host_send fails at once with the not-running text.
  EXPECT_EQ(run(state, platform, "host_send", {{"msg", 1}}).error(), "хост агента не запущен");
}

TEST(Commands, HostSendNeverBlocksTheCaller) {
  AppState state;
  testing::RecordingPlatform platform;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  state.host.set_input(fds[1]);
  // Far more than a pipe holds, with nobody reading: every call must still return at once.
  const std::string big(200'000, 'x');
  // A success adds 1 and a failure adds 100, so the count reaches exactly 5 only when all five
  // calls succeed.
  std::atomic<int> finished{0};
  for (int i = 0; i < 5; ++i) {
    invoke_command(state, platform, "host_send", {{"msg", big}},
                   [&](Result<json> r) { finished += r.ok() ? 1 : 100; });
  }
  // Read straight after the loop: had each call waited for its write to finish, all five callbacks
  // would already have run.
  EXPECT_LT(finished.load(), 5);
  // Reading drains the queue in order.
  std::string all;
  char buffer[65536];
  // Each message arrives as a JSON string, a quote, 200,000 x's, a quote and a newline, that is
  // big.size() + 3 bytes; reading stops once all five are in.
  while (all.size() < 5 * (big.size() + 3)) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    all.append(buffer, n);
  }
  // The first message comes out whole and first, not mixed with the others.
  EXPECT_EQ(all.substr(0, big.size() + 3), "\"" + big + "\"\n");
  close(fds[0]);
  // Callbacks fire as the writes complete; this polls up to 100 times at 10 ms, about a second,
  // for all five.
  for (int i = 0; i < 100 && finished.load() < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(finished.load(), 5);
}

}  // namespace
}  // namespace zr
