// Commands in a real shell: output as it comes, exit codes, and nothing left running after a
// stop, a time-out or the end of the command.
#include "agent/command_runner.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <future>
#include <thread>

#include "agent_fixture.h"

namespace zhost::agent {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;

// The pid a command wrote to a file, once it is there.
pid_t pid_in(const fs::path& file) {
  // Polls for about 5 s (500 × 10 ms). It waits for the trailing newline so that a half-written
  // number is never parsed; it returns -1 if the file never fills.
  for (int i = 0; i < 500; ++i) {
    std::string text = read_file(file);
    if (!text.empty() && text.back() == '\n') return std::stoi(text);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

bool gone(pid_t pid) {
  // The process may take a moment to be reaped after a kill, so this waits for process_running to
  // turn false instead of checking once.
  return testing::becomes_false([pid] { return testing::process_running(pid); });
}

// The host ignores SIGPIPE; its commands must not inherit that, or a writer into a closed pipe
// loops on errors instead of ending.
TEST(CommandRunner, CommandsStartWithDefaultSigpipe) {
  TempDir tmp;
  // The previous handler is saved and put back straight after the command, so later tests run with
  // the handler they had before.
  auto before = ::signal(SIGPIPE, SIG_IGN);
  StopSignal stop;
  auto r = run_command(
      "yes | head -1 >/dev/null; grep SigIgn /proc/self/status", tmp.path(), {},
      [](std::string_view) {}, stop);
  ::signal(SIGPIPE, before);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  auto at = r.output.find("SigIgn:");
  ASSERT_NE(at, std::string::npos) << r.output;
  // SigIgn is a hexadecimal bitmask; at + 7 skips the 7 characters of "SigIgn:", and stoull skips
  // the tab that follows.
  unsigned long long ignored = std::stoull(r.output.substr(at + 7), nullptr, 16);
  // Signal N is bit N-1 of the mask, so this bit is clear only if the child did not inherit the
  // ignored SIGPIPE.
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << r.output;
}

TEST(CommandRunner, OutcomeOfOrdinaryCommands) {
  TempDir tmp;
  struct Case {
    std::string command;
    int exit_code;
    std::string output;
  };
  // Standard error is merged into the same output, and a command the shell cannot find ends with
  // 127.
  const std::vector<Case> cases = {
      {"echo привет", 0, "привет\n"},
      {"echo out; echo err >&2", 0, "out\nerr\n"},
      {"pwd", 0, tmp.path().string() + "\n"},
      {"exit 3", 3, ""},
      {"cat", 0, ""},  // standard input is empty, so it does not wait
      {"no-such-command-here 2>/dev/null", 127, ""},
  };
  for (const Case& c : cases) {
    StopSignal stop;
    std::string streamed;
    auto r = run_command(
        c.command, tmp.path(), {}, [&](std::string_view s) { streamed += s; }, stop);
    ASSERT_TRUE(r.started) << c.command;
    EXPECT_EQ(r.exit_code, c.exit_code) << c.command;
    EXPECT_EQ(r.output, c.output) << c.command;
    // With the default limits, the live pieces add up to exactly the final output.
    EXPECT_EQ(streamed, c.output) << c.command;
  }
}

TEST(CommandRunner, OutputIsValidTextEvenWhenCutInsideACharacter) {
  TempDir tmp;
  StopSignal stop;
  std::vector<std::string> pieces;
  // "Ж" is two bytes; the pause puts them into two reads.
  auto r = run_command(
      "printf '\\320'; sleep 0.2; printf '\\226\\377\\n'", tmp.path(), {},
      [&](std::string_view s) { pieces.emplace_back(s); }, stop);
  std::string joined;
  for (const auto& p : pieces) joined += p;
  // The lead byte \320 and the continuation \226 join into "Ж" even though they arrive in separate
  // reads; the stray \377 becomes U+FFFD (EF BF BD).
  EXPECT_EQ(joined, "Ж\xEF\xBF\xBD\n");
  EXPECT_EQ(r.output, joined);
}

TEST(CommandRunner, LongOutputKeepsBeginningAndEnd) {
  TempDir tmp;
  StopSignal stop;
  CommandLimits limits;
  limits.kept_head = 100;
  limits.kept_tail = 100;
  limits.streamed = 1000;
  std::size_t streamed = 0;
  // seq prints 108,894 bytes here, so only the first and last 100 bytes are kept. The tail check
  // counts 12 bytes for "19999\n20000\n".
  auto r = run_command(
      "seq 1 20000", tmp.path(), limits, [&](std::string_view s) { streamed += s.size(); }, stop);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.cut);
  EXPECT_EQ(r.output.rfind("1\n2\n3\n", 0), 0u);
  EXPECT_NE(r.output.find("пропущено"), std::string::npos);
  EXPECT_EQ(r.output.substr(r.output.size() - 12), "19999\n20000\n");
  EXPECT_LT(streamed, 70u * 1024) << "live output stops after the limit";
}

TEST(CommandRunner, StopKillsTheWholeGroup) {
  TempDir tmp;
  StopSignal stop;
  auto pid_file = tmp.path() / "child.pid";
  // run_command blocks until the command ends, so it runs on another thread while this one reads
  // the pid and calls stop.
  auto done = std::async(std::launch::async, [&] {
    return run_command(
        "sleep 60 & echo $! > child.pid; wait", tmp.path(), {}, [](std::string_view) {}, stop);
  });
  pid_t child = pid_in(pid_file);
  ASSERT_GT(child, 0);
  EXPECT_TRUE(testing::process_running(child));
  stop.stop();
  auto r = done.get();
  EXPECT_TRUE(r.stopped);
  EXPECT_TRUE(gone(child));
}

TEST(CommandRunner, TimeLimitEndsCommandsThatIgnoreTheirEnd) {
  TempDir tmp;
  StopSignal stop;
  CommandLimits limits;
  // 300 ms is long enough for "started" to be printed and captured before the limit is reached.
  limits.time = std::chrono::milliseconds(300);
  // The shell ignores SIGTERM, so only the SIGKILL that follows ends it.
  auto r = run_command(
      "trap '' TERM; echo started; while :; do sleep 0.05; done", tmp.path(), limits,
      [](std::string_view) {}, stop);
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.output, "started\n");
  EXPECT_EQ(r.signal, SIGKILL);
}

TEST(CommandRunner, NothingStaysBehindAfterTheCommandEnds) {
  TempDir tmp;
  StopSignal stop;
  auto r = run_command(
      "sleep 60 >/dev/null 2>&1 & echo $! > bg.pid", tmp.path(), {}, [](std::string_view) {}, stop);
  EXPECT_EQ(r.exit_code, 0);
  pid_t bg = pid_in(tmp.path() / "bg.pid");
  ASSERT_GT(bg, 0);
  EXPECT_TRUE(gone(bg));
}

TEST(CommandRunner, CommandThatClosesItsOutputCanStillBeStopped) {
  TempDir tmp;
  StopSignal stop;
  auto done = std::async(std::launch::async, [&] {
    return run_command(
        "exec >/dev/null 2>&1; echo $$ > me.pid; sleep 60", tmp.path(), {}, [](std::string_view) {},
        stop);
  });
  pid_t me = pid_in(tmp.path() / "me.pid");
  ASSERT_GT(me, 0);
  stop.stop();
  EXPECT_TRUE(done.get().stopped);
  EXPECT_TRUE(gone(me));
}

TEST(CommandRunner, MissingFolderFailsToStartCleanly) {
  StopSignal stop;
  // A working folder that does not exist is reported as exit code 126 instead of an error escaping
  // the call.
  auto r = run_command(
      "echo hi", "/no/such/folder", {}, [](std::string_view) {}, stop);
  EXPECT_EQ(r.exit_code, 126);
}

}  // namespace
}  // namespace zhost::agent
