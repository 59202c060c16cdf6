/*
 * Tests DevProcess with real shell commands. Each test starts a command in a temporary folder and
 * collects its output and exit through a Watch, then checks the environment and working folder,
 * the reassembly of a split UTF-8 character, the printed loopback ports, failure on a missing
 * folder, and that stopping or killing the host ends the whole process tree. Liveness is read from
 * /proc/<pid>/stat, so these tests rely on Linux procfs. The binary has its own main so it can
 * rerun itself as a helper that starts a dev server and leaves through _exit.
 */
#include "preview/dev_process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

#include "testing/temp_dir.h"

namespace zhost::preview {
namespace {

using namespace std::chrono_literals;

// Collects what a process says and how it ended.
struct Watch {
  // The callbacks may run on a different thread from the test's, so every field below is read and
  // written under this lock.
  std::mutex mutex;
  std::condition_variable changed;
  std::string output;
  // Stays -1 until on_exit reports a code; `exited` tells a real exit from this default.
  int code = -1;
  bool exited = false;

  // The lambda captures `this`, so the Watch must outlive the process that calls it. Each test
  // declares its Watch before the DevProcess, so the process is destroyed first.
  DevProcess::Output on_output() {
    return [this](std::string_view s) {
      std::lock_guard lock(mutex);
      output += s;
      // notify_all so that both wait_exit and first_line waiters recheck their conditions.
      changed.notify_all();
    };
  }
  DevProcess::Exit on_exit() {
    return [this](int c) {
      std::lock_guard lock(mutex);
      code = c;
      exited = true;
      changed.notify_all();
    };
  }
  bool wait_exit() {
    std::unique_lock lock(mutex);
    // False after 10 s without an exit, which the tests turn into a failed assertion instead of a
    // hang.
    return changed.wait_for(lock, 10s, [&] { return exited; });
  }
  // The first line of output, once it is complete.
  std::string first_line() {
    std::unique_lock lock(mutex);
    // The timeout result is ignored: if no newline came, find gives npos and substr returns the
    // whole output, which a caller's stoi may then reject.
    changed.wait_for(lock, 10s, [&] { return output.find('\n') != std::string::npos; });
    return output.substr(0, output.find('\n'));
  }
};

// Alive and not a zombie.
bool alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // The command name in parentheses may itself hold ')' or spaces, so the last ')' is taken. The
  // state letter sits two characters later: in "1234 (sleep) S", ')' is at 11 and 'S' at 13. A
  // missing file, meaning the process is reaped, reads as not alive.
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// Polls every 20 ms. It returns true once the process is gone or a zombie, and false if it is
// still alive after `limit`.
bool dies_within(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (alive(pid)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

TEST(DevProcess, RunsInTheFolderWithTheGivenEnvironmentAndReportsItsEnd) {
  zr::testing::TempDir dir;
  Watch w;
  // PORT comes only from the given environment and $(pwd) shows the working folder. exit 3 checks
  // that the exit callback gets the shell's code.
  auto p = DevProcess::start({dir.path(),
                              "printf '%s|%s|' \"$PORT\" \"$(pwd)\"; printf 'готово'; exit 3",
                              {{"PORT", "41234"}}},
                             w.on_output(), w.on_exit());
  ASSERT_TRUE(p.ok()) << p.error();
  ASSERT_TRUE(w.wait_exit());
  EXPECT_EQ(w.code, 3);
  EXPECT_EQ(w.output, "41234|" + dir.path().string() + "|готово");
}

TEST(DevProcess, ACharacterSplitBetweenWritesArrivesWhole) {
  zr::testing::TempDir dir;
  Watch w;
  // The two octal bytes are the halves of one two-byte UTF-8 character, separated by a 0.2 s
  // pause. The collected output must hold the whole character, so a lone first half must not be
  // dropped or replaced.
  auto p = DevProcess::start({dir.path(), "printf '\\320'; sleep 0.2; printf '\\237\\n'", {}},
                             w.on_output(), w.on_exit());
  ASSERT_TRUE(p.ok());
  ASSERT_TRUE(w.wait_exit());
  EXPECT_EQ(w.output, "П\n");
}

TEST(DevProcess, RemembersTheLoopbackPortsItPrinted) {
  zr::testing::TempDir dir;
  Watch w;
  auto p = DevProcess::start({dir.path(),
                              "echo 'Local: http://localhost:'; echo 'Network: "
                              "http://10.0.0.2:80'; echo http://127.0.0.1:5173/",
                              {}},
                             w.on_output(), w.on_exit());
  ASSERT_TRUE(p.ok());
  ASSERT_TRUE(w.wait_exit());
  EXPECT_EQ(p.value()->mentioned_ports(), std::vector<int>{5173});
}

TEST(DevProcess, StoppingEndsEverythingItStartedWithoutReportingAnExit) {
  struct Case {
    const char* name;
    const char* command;
  };
  // In the second case the shell and the sleep it starts both ignore TERM. That case passes only
  // if stopping goes beyond SIGTERM.
  const Case cases[] = {
      {"obeys SIGTERM", "sleep 1000 & echo $!; wait"},
      {"ignores SIGTERM", "trap '' TERM; sleep 1000 & echo $!; wait"},
  };
  for (const auto& c : cases) {
    zr::testing::TempDir dir;
    Watch w;
    auto p = DevProcess::start({dir.path(), c.command, {}}, w.on_output(), w.on_exit());
    ASSERT_TRUE(p.ok()) << c.name;
    // $! is the background sleep's pid, a grandchild beneath the leader that pid() returns.
    const pid_t child = std::stoi(w.first_line());
    const pid_t leader = p.value()->pid();
    ASSERT_TRUE(alive(child)) << c.name;
    // Destroying the DevProcess is the stop under test. The exit callback must not fire for a
    // stop, so `exited` stays false.
    p.value().reset();
    EXPECT_TRUE(dies_within(child, 2s)) << c.name;
    EXPECT_FALSE(alive(leader)) << c.name;
    EXPECT_FALSE(w.exited) << c.name;
  }
}

TEST(DevProcess, AFolderThatIsGoneIsAFailure) {
  zr::testing::TempDir dir;
  Watch w;
  // start must fail up front with a non-empty message, not start and then report an exit.
  auto p = DevProcess::start({dir.path() / "gone", "true", {}}, w.on_output(), w.on_exit());
  ASSERT_FALSE(p.ok());
  EXPECT_FALSE(p.error().empty());
}

// The host killed without any chance to stop its dev server: this test binary, started again as
// a helper, starts a server and quits at once; the server must not outlive it for long.
TEST(DevProcess, DiesWithAHostThatWasKilled) {
  char self[4096];
  // readlink does not NUL-terminate, hence the sizeof-1 limit and the explicit terminator.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  zr::testing::TempDir dir;
  const std::string cmd = std::string(self) + " --orphan-helper " + dir.path().string();
  // Reading the helper's first line blocks until it has printed the sleep's pid.
  FILE* helper = ::popen(cmd.c_str(), "r");
  ASSERT_NE(helper, nullptr);
  char line[64] = {};
  ASSERT_NE(std::fgets(line, sizeof line, helper), nullptr);
  ::pclose(helper);
  // By now the helper has ended through _exit, which runs no destructors. The dev server's child
  // must still die within 5 s.
  const pid_t child = std::atoi(line);
  ASSERT_GT(child, 0);
  EXPECT_TRUE(dies_within(child, 5s));
}

}  // namespace

// The helper of DiesWithAHostThatWasKilled: prints the dev server's child and exits abruptly.
int orphan_helper(const char* dir) {
  Watch w;
  auto p = DevProcess::start({dir, "sleep 1000 & echo $!; wait", {}}, w.on_output(), w.on_exit());
  if (!p.ok()) return 1;
  std::printf("%s\n", w.first_line().c_str());
  // _exit skips stdio flushing, so without this fflush the pipe would receive nothing.
  std::fflush(stdout);
  ::_exit(0);
}

}  // namespace zhost::preview

int main(int argc, char** argv) {
  // Two arguments with --orphan-helper make this run the helper instead of the tests.
  if (argc == 3 && std::string(argv[1]) == "--orphan-helper") {
    return zhost::preview::orphan_helper(argv[2]);
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
