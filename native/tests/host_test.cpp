/*
 * Tests the link to the host process. start_host runs an executable with extra environment and a
 * log folder and reads its output as JSON lines: plain lines go to the page as platform events,
 * shell.closeGuard lines set the close guard, rpc lines go to the request handler, and a final
 * hostExit event marks the end. Host::write sends lines to the host's input. Here the host is a
 * shell script, so each test scripts exactly what the host prints and reads.
 */
#include "core/host.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "core/close_guard.h"
#include "core/json_line.h"
#include "core/rpc.h"
#include "testing/recording_platform.h"
#include "testing/temp_dir.h"

namespace zr {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Writes an executable shell script that plays the host.
fs::path write_host(const fs::path& dir, const std::string& body) {
  const fs::path exe = dir / "zezodo-host";
  std::ofstream(exe) << "#!/bin/sh\n" << body;
  // owner_all lets the owner run the script.
  fs::permissions(exe, fs::perms::owner_all);
  return exe;
}

std::string slurp(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Running {
  testing::TempDir dir;
  testing::RecordingPlatform platform;
  Host host;
  CloseGuard guard;

  Status start(const std::string& body) {
    HostLaunch launch{write_host(dir.path(), body),
                      {{"ZEZODO_STUDIO_VERSION", "2.0.20"}, {"ZEZODO_ASSETS", "/assets"}},
                      dir.path() / "logs"};
    // Each request from the host is answered by serve_request_async, which writes the reply back
    // through host.
    return start_host(launch, host, guard, platform, [this](json request) {
      serve_request_async(std::move(request), host, platform);
    });
  }
  // Waits for the hostExit event and gives the payloads of the `host` events before it.
  std::vector<json> events_until_exit() {
    // Polls up to 100 times at 50 ms, about five seconds, for hostExit to be the last event.
    for (int i = 0; i < 100; ++i) {
      const auto events = platform.events();
      if (!events.empty() && events.back().payload == json{{"type", "hostExit"}}) {
        std::vector<json> out;
        // k + 1 < size leaves out the final hostExit.
        for (size_t k = 0; k + 1 < events.size(); ++k) out.push_back(events[k].payload);
        return out;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "no hostExit";
    return {};
  }
};

TEST(Host, RoutesEveryKindOfLine) {
  Running r;
  ASSERT_TRUE(r.start(R"(printf '[1,2]\n   \n{"type":\n{"type":"x","t":"a\377b"}\n'
printf '{"type":"shell.closeGuard","text":"\342\200\242 a"}\n'
printf '{"rpc":null,"method":"x"}\n'
printf '"no newline at the end"'
)")
                  .ok());
  // Only [1,2], the type x object and the closing string become events: the blank line and the
  // cut-off object are dropped, the closeGuard line goes to the guard, and the line with an rpc
  // member is not forwarded. Text with no final newline is still delivered when the output ends.
  const auto events = r.events_until_exit();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], json::parse("[1,2]"));
  // The byte \377 is not valid UTF-8 and arrives as U+FFFD.
  EXPECT_EQ(events[1]["t"],
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(events[2], "no newline at the end");
  EXPECT_EQ(r.guard.text(), "• a");
}

// A line longer than any read comes in many pieces; a line break may fall anywhere in a read.
TEST(Host, LongLinesInManyReads) {
  Running r;
  // A 30,000-byte line, then lines split across writes with pauses, so the reader sees partial
  // lines and line breaks in the middle of a read.
  ASSERT_TRUE(r.start(R"(printf '{"type":"long","t":"'
i=0; while [ $i -lt 3000 ]; do printf 'abcdefghij'; i=$((i+1)); done
printf '"}\n{"type":"a"}\n{"type"'; sleep 0.2
printf ':"b"}\n{"type":"c"'; sleep 0.2
printf '}\n'
)")
                  .ok());
  const auto events = r.events_until_exit();
  ASSERT_EQ(events.size(), 4u);
  // 3000 rounds of ten letters.
  EXPECT_EQ(events[0]["t"].get<std::string>().size(), 30000u);
  EXPECT_EQ(events[1], json({{"type", "a"}}));
  EXPECT_EQ(events[2], json({{"type", "b"}}));
  EXPECT_EQ(events[3], json({{"type", "c"}}));
}

// Lines reach the page as the text they came in, without a round trip through a JSON tree;
// routing still sees members however they are written.
TEST(Host, ForwardsLinesAsTheirText) {
  Running r;
  r.guard.set("x");
  ASSERT_TRUE(r.start(R"(printf '{ "b" : 1.50, "a":"\\u00e9\\n" }  \r\n'
printf '\357\273\277[1]\n'
printf '{"typ\\u0065":"shell.close\\u0047uard","text":"\\u2022"}\n'
printf '[2]\000tail\n'
printf '{"r\\u0070c":1,"method":"x"}\n'
)")
                  .ok());
  r.events_until_exit();
  const auto events = r.platform.events();
  ASSERT_EQ(events.size(), 4u);  // three lines and hostExit
  // The original text is kept, spacing and escapes included; only the white space and CR LF around
  // it are trimmed.
  EXPECT_EQ(events[0].text, R"({ "b" : 1.50, "a":"\u00e9\n" })");
  // A leading UTF-8 byte order mark is stripped.
  EXPECT_EQ(events[1].text, "[1]");
  // Everything from the NUL byte on is cut off.
  EXPECT_EQ(events[2].text, "[2]");
  // The closeGuard line is still recognised with escapes in its keys and value, and the guard
  // holds the decoded text; the escaped rpc line is likewise kept from the page.
  EXPECT_EQ(r.guard.text(), "•");
}

TEST(Host, CloseGuardLineWithoutTextClears) {
  Running r;
  r.guard.set("x");
  ASSERT_TRUE(r.start(R"(printf '{"type":"shell.closeGuard","text":""}\n'; sleep 0.2
printf '{"type":"shell.closeGuard","text":5}\n'
)")
                  .ok());
  // Neither line is forwarded, and the guard ends empty: an empty text clears it and a number does
  // not count as text.
  EXPECT_TRUE(r.events_until_exit().empty());
  EXPECT_EQ(r.guard.text(), std::nullopt);
}

TEST(Host, GetsItsEnvironmentAndRequestRepliesAndLogsStderr) {
  Running r;
  const auto out = r.dir.path() / "received";
  // The script writes its environment to stderr, which goes to logs/host.log, sends a request for
  // an unknown method, then copies the first two lines of its input to a file.
  ASSERT_TRUE(r.start("echo \"$ZEZODO_STUDIO_VERSION $ZEZODO_ASSETS\" >&2\n"
                      "echo '{\"rpc\":{\"n\":1},\"method\":\"Trash\"}'\n"
                      "head -n 2 > " +
                      out.string() + "\n")
                  .ok());
  ASSERT_TRUE(r.host.write(to_line({{"type", "shell.log"}, {"text", "a"}})).ok());
  r.events_until_exit();
  // The reply carries the request's rpc value back under rpcResult, with ok false and the error.
  EXPECT_EQ(slurp(out),
            "{\"text\":\"a\",\"type\":\"shell.log\"}\n"
            "{\"error\":\"неизвестный запрос Trash\",\"ok\":false,\"rpcResult\":{\"n\":1}}\n");
  EXPECT_EQ(slurp(r.dir.path() / "logs" / "host.log"), "2.0.20 /assets\n");
}

TEST(Host, WritesFailOnceTheHostIsGone) {
  Host idle;
  EXPECT_EQ(idle.write("{}").error(), "хост агента не запущен");

  Running r;
  ASSERT_TRUE(r.start("exit 0\n").ok());
  r.events_until_exit();
  // Once the host has exited, a write fails with the fixed prefix followed by the system's reason;
  // rfind at position 0 checks that prefix.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto written = r.host.write("{}");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().rfind("хост агента не принимает сообщения: ", 0), 0u);
}

TEST(Host, MissingExecutableFailsWithTheSystemText) {
  testing::RecordingPlatform platform;
  Host host;
  CloseGuard guard;
  // No log folder is given here.
  const auto started = start_host({"/nonexistent/zezodo-host", {}, std::nullopt}, host, guard,
                                  platform, [](json) {});
  ASSERT_FALSE(started.ok());
  // The failure text ends with the system's message for the missing file.
  EXPECT_EQ(started.error(), "не удалось запустить хост агента: No such file or directory");
  EXPECT_EQ(host.write("{}").error(), "хост агента не запущен");
}

TEST(Host, KilledAtExitWithoutWaiting) {
  Running r;
  // The script ignores TERM, HUP and INT, yet kill_host ends it without waiting, no lines are
  // forwarded, and hostExit still follows.
  ASSERT_TRUE(r.start("trap '' TERM HUP INT\nwhile :; do sleep 1; done\n").ok());
  kill_host(r.host);
  EXPECT_EQ(r.events_until_exit().size(), 0u);
  // take_child finds no child left after the kill.
  EXPECT_FALSE(r.host.take_child());
}

TEST(Host, LogRotatesOnlyAboveFiveMebibytes) {
  // Sizes exactly at the limit and one byte over it.
  for (const std::uintmax_t size : {kLogRotateBytes, kLogRotateBytes + 1}) {
    testing::TempDir dir;
    const auto log = dir.path() / "host.log";
    std::ofstream(log) << "old";
    fs::resize_file(log, size);
    // The log starts readable by group and others; opening it must cut that back to owner read and
    // write.
    fs::permissions(log, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::others_read);
    const int fd = open_host_log(dir.path());
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(fs::status(log).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << "the log is the owner's alone";
    // Only a log strictly over the limit is rotated: it moves to host.old.log and host.log starts
    // empty.
    const bool rotated = size > kLogRotateBytes;
    EXPECT_EQ(fs::exists(dir.path() / "host.old.log"), rotated) << size;
    EXPECT_EQ(fs::file_size(log), rotated ? 0 : size) << size;
  }
}

}  // namespace
}  // namespace zr
