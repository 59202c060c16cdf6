/*
 * Tests Base64 encoding and the Terms table of pseudo-terminal sessions. The Terminals fixture
 * points SHELL at a chosen program and opens sessions against a RecordingPlatform. It then reads
 * back what the page would get: pty events carrying Base64 data, and an exit event. Output arrives
 * on other threads, so checks poll with eventually, and write blocks on a promise until the
 * callback reports its outcome. Closed ids and ids never opened give the same error text.
 */
#include "core/pty.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "core/base64.h"
#include "core/home.h"
#include "core/pty_process.h"
#include "testing/probes.h"
#include "testing/recording_platform.h"
#include "testing/temp_home.h"

namespace zr {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(Base64, EncodesStandardPadded) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"\xff\xfe\x3f", "//4/"},
      {"\xd0\xbf", "0L8="},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(base64_encode(bytes), text);
    // Each case is checked in both directions, and value() makes a failed decode stop the test.
    EXPECT_EQ(zr::base64_decode(text).value(), bytes);
  }
}

// A terminal table with a shell of the test's choosing, and what the page would have received.
struct Terminals {
  testing::TempHome t;
  testing::RecordingPlatform platform;
  Terms terms;  // declared after the platform: its sessions end before the platform goes

  // setenv changes SHELL for the whole process, so it must be set before any open in the test.
  explicit Terminals(const std::string& shell = "/bin/sh") { ::setenv("SHELL", shell.c_str(), 1); }

  // A shell script playing the user's shell.
  std::string fake_shell(const std::string& body) {
    const fs::path exe = t.outside() / "fake-shell";
    std::ofstream(exe) << "#!/bin/sh\n" << body;
    // owner_all grants read, write and execute, which lets the shebang script run as the shell.
    fs::permissions(exe, fs::perms::owner_all);
    ::setenv("SHELL", exe.c_str(), 1);
    return exe.string();
  }

  std::uint32_t open(const std::string& cwd = "") {
    auto id = terms.open(platform, cwd, 100, 30);
    EXPECT_TRUE(id) << id.error();
    // A failed open is reported and yields 0, an id a good open never returns because ids start at
    // 1.
    return id ? id.value() : 0;
  }

  std::vector<std::string> chunks(std::uint32_t id) {
    std::vector<std::string> out;
    for (const auto& e : platform.events()) {
      // Only this id's pty events that carry data count; the exit event has the same id but no
      // data.
      if (e.event == "pty" && e.payload.at("id") == id && e.payload.contains("data")) {
        out.push_back(zr::base64_decode(e.payload.at("data").get<std::string>()).value());
      }
    }
    return out;
  }
  std::string output(std::uint32_t id) {
    std::string out;
    for (const auto& chunk : chunks(id)) out += chunk;
    return out;
  }
  bool exited(std::uint32_t id) {
    for (const auto& e : platform.events()) {
      // The payload must be exactly the id plus exit true, so an extra field would make this miss
      // it.
      if (e.payload == nlohmann::json{{"id", id}, {"exit", true}}) return true;
    }
    return false;
  }
  template <class Pred>
  bool eventually(Pred pred) {
    // Polls every 20 ms for ten seconds, then checks once more, so a condition that turns true at
    // the deadline still passes.
    for (auto until = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(20ms)) {
      if (pred()) return true;
    }
    return pred();
  }
  bool prints(std::uint32_t id, const std::string& text) {
    return eventually([&] { return output(id).find(text) != std::string::npos; });
  }
  // Writes and waits for the outcome.
  Status write(std::uint32_t id, const std::string& data) {
    std::promise<Status> outcome;
    terms.write(id, data, [&](Status s) { outcome.set_value(std::move(s)); });
    // The lambda holds outcome by reference, and blocking here until the callback has run keeps
    // the promise alive long enough.
    return outcome.get_future().get();
  }
};

TEST(Terminals, StartsTheLoginShellWithTermInTheFolder) {
  Terminals term;
  term.fake_shell("echo \"args:$*\"; echo \"term:$TERM\"; echo \"dir:$(pwd)\"; exec sleep 100\n");
  const fs::path site = term.t.folder("site");
  const auto a = term.open(site.string());
  // Output passes through the terminal, so line ends arrive as CR LF. The args line shows the
  // shell was started with -l.
  EXPECT_TRUE(term.prints(a, "args:-l\r\nterm:xterm-256color\r\ndir:" + site.string() + "\r\n"));
  // No folder, a missing folder and a file all fall back to the home folder.
  for (const std::string& cwd :
       {std::string(), (term.t.home() / "missing").string(), term.t.file("file.txt").string()}) {
    const auto id = term.open(cwd);
    EXPECT_TRUE(term.prints(id, "dir:" + term.t.home().string() + "\r\n")) << cwd;
  }
}

TEST(Terminals, IdsCountFromOneAndAreNeverReused) {
  Terminals term;
  EXPECT_EQ(term.open(), 1u);
  EXPECT_EQ(term.open(), 2u);
  // Closing reports success even for an id already closed. The freed id 2 is not handed out again,
  // so the next open gets 3.
  ASSERT_TRUE(term.terms.close(2));
  EXPECT_EQ(term.open(), 3u);
  ASSERT_TRUE(term.terms.close(2));  // closing again is fine
  EXPECT_EQ(term.write(2, "x").error(), "терминал закрыт");
  EXPECT_EQ(term.terms.resize(2, 80, 24).error(), "терминал закрыт");
  EXPECT_EQ(term.write(99, "x").error(), "терминал закрыт");
}

TEST(Terminals, RunsCommandsInOrderAndFollowsTheSize) {
  Terminals term;
  const auto id = term.open();
  ASSERT_TRUE(term.write(id, "echo $TE"));
  // The command is split mid-word over three writes, so the shell sees it whole only if writes
  // reach it in order.
  ASSERT_TRUE(term.write(id, "RM; echo fir"));
  ASSERT_TRUE(term.write(id, "st\n"));
  EXPECT_TRUE(term.prints(id, "xterm-256color\r\nfirst\r\n"));
  ASSERT_TRUE(term.terms.resize(id, 123, 45));
  ASSERT_TRUE(term.write(id, "stty size\n"));
  // stty prints rows then columns, so resizing to 123 columns by 45 rows reads back as 45 123.
  EXPECT_TRUE(term.prints(id, "45 123\r\n"));
}

TEST(Terminals, KeepsBytesWholeAcrossReads) {
  Terminals term;
  const auto id = term.open();
  // An odd prefix puts two-byte letters across the 8192-byte read boundaries.
  ASSERT_TRUE(term.write(id,
                         "head -c 8191 /dev/zero | tr '\\0' a; i=0; while [ $i -lt 2000 ]; "
                         "do printf 'привет, мир '; i=$((i+1)); done; echo; echo do''ne\n"));
  ASSERT_TRUE(term.prints(id, "done\r\n"));  // not in the echo of the command line
  std::string expected(8191, 'a');
  for (int i = 0; i < 2000; ++i) expected += "привет, мир ";
  EXPECT_NE(term.output(id).find(expected), std::string::npos);
  // Every chunk is at most kReadBytes, and the joined output must still contain the exact text, so
  // no byte is lost or changed at chunk edges.
  for (const auto& chunk : term.chunks(id)) EXPECT_LE(chunk.size(), kReadBytes);
}

TEST(Terminals, ExitIsReportedAndTheIdStaysOpenUntilClosed) {
  Terminals term;
  const auto id = term.open();
  ASSERT_TRUE(term.write(id, "exit\n"));
  EXPECT_TRUE(term.eventually([&] { return term.exited(id); }));
  // After exit the id still accepts resize. A write may succeed or fail with EIO's system text,
  // since nothing reads the terminal.
  EXPECT_TRUE(term.terms.resize(id, 80, 24));
  const auto late = term.write(id, "echo nobody\n");  // the terminal is there; nobody reads
  EXPECT_TRUE(late || late.error() == system_text(EIO)) << late.error();
  EXPECT_TRUE(term.terms.close(id));
  EXPECT_EQ(term.write(id, "x").error(), "терминал закрыт");
}

TEST(Terminals, WithoutShellTheAccountsShellThenSh) {
  struct Case {
    const char* shell_var;
    std::string account_shell;
    std::string chosen;
  };
  // A usable SHELL wins. An empty, malformed or unset one falls back to the account's shell. If
  // that is missing, relative or not a program, the result is /bin/sh.
  const Case cases[] = {
      {"/usr/bin/fish", "/bin/bash", "/usr/bin/fish"},
      {nullptr, "/bin/bash", "/bin/bash"},
      {"", "/bin/sh", "/bin/sh"},
      {"\xff", "/bin/sh", "/bin/sh"},
      {nullptr, "/nonexistent/zsh", "/bin/sh"},
      {nullptr, "", "/bin/sh"},
      {nullptr, "sh", "/bin/sh"},
      {nullptr, "/etc/passwd", "/bin/sh"},  // not a program
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choose_shell(c.shell_var, c.account_shell), c.chosen)
        << (c.shell_var ? c.shell_var : "(unset)") << " / " << c.account_shell;
  }
}

TEST(Terminals, ShellsThatFailOrDieAtOnce) {
  Terminals term("/nonexistent/shell");
  // A SHELL that does not exist fails the open with ENOENT's system text instead of returning an
  // id.
  EXPECT_EQ(term.terms.open(term.platform, "", 80, 24).error(), system_text(ENOENT));
  ::unsetenv("SHELL");  // then the account's own shell, with "-l"
  const auto own = term.terms.open(term.platform, "", 80, 24);
  EXPECT_TRUE(own.ok()) << (own ? "" : own.error());
  ::setenv("SHELL", "/bin/false", 1);
  const auto id = term.open();
  // /bin/false opens fine and exits at once, which shows up as an exit event.
  EXPECT_TRUE(term.eventually([&] { return term.exited(id); }));
}

TEST(Terminals, CloseKillsAShellThatIgnoresHangUp) {
  Terminals term;
  const fs::path pid_file = term.t.outside() / "pid";
  // The script ignores SIGHUP and writes its own pid, so close must do more than hang up to end
  // it.
  term.fake_shell("trap '' HUP; echo $$ > " + pid_file.string() +
                  "; echo ready; while :; do sleep 1; done\n");
  const auto id = term.open();
  ASSERT_TRUE(term.prints(id, "ready"));
  pid_t pid = 0;
  std::ifstream(pid_file) >> pid;
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(term.terms.close(id));
  // Signal 0 only checks the pid. ESRCH means the process is gone and already reaped by the time
  // close returns.
  EXPECT_EQ(::kill(pid, 0), -1);  // killed and reaped
  EXPECT_EQ(errno, ESRCH);
}

TEST(Terminals, WritesNeverWaitForAProgramThatDoesNotRead) {
  Terminals term;
  term.fake_shell("stty raw -echo; exec sleep 100\n");
  const auto id = term.open();
  std::promise<Status> outcome;
  auto done = outcome.get_future();
  // Far more than a terminal holds: the call returns while the bytes wait.
  term.terms.write(id, std::string(4 << 20, 'x'), [&](Status s) { outcome.set_value(s); });
  // The callback has not run after 300 ms, so the write is still pending rather than blocking the
  // caller or failing.
  EXPECT_EQ(done.wait_for(300ms), std::future_status::timeout);
  term.terms.close_all();
  // close_all ends the pending write, which then reports the same text as a closed id.
  EXPECT_EQ(done.get().error(), "терминал закрыт");
}

}  // namespace
}  // namespace zr
