/*
 * Drives ServerLog through a RecordingOutbox. Log text goes out only while a window watches, and
 * each start of watching replays the server info and the whole kept text marked reset. A new run
 * discards writes tagged with the old run, and the kept text is trimmed to its newest part.
 */
#include "preview/server_log.h"

#include <gtest/gtest.h>

#include "testing/recording_outbox.h"

namespace zhost::preview {
namespace {

TEST(ServerLog, StreamsOnlyWhileWatchedAndCatchesUpWhenWatchingStarts) {
  testing::RecordingOutbox out;
  ServerLog log(out);
  const unsigned run = log.begin("/p");
  log.info(true, 5173, 42);
  log.write(run, "one\n");
  EXPECT_EQ(out.of_type("shell.serverLog").size(), 0u);

  // The expected list shows serverInfo sent by info() even before watching, then again on this
  // watch(true), followed by the kept text with reset set.
  log.watch(true);
  log.write(run, "two\n");
  log.watch(false);
  log.write(run, "three\n");
  log.watch(true);  // after a reload the window asks again: it gets everything anew

  // watch(false) sends nothing, and "three" written while unwatched appears only inside the final
  // reset replay.
  const std::vector<json> want = {
      {{"type", "shell.serverInfo"}, {"dir", "/p"}, {"running", true}, {"port", 5173}, {"pid", 42}},
      {{"type", "shell.serverInfo"}, {"dir", "/p"}, {"running", true}, {"port", 5173}, {"pid", 42}},
      {{"type", "shell.serverLog"}, {"dir", "/p"}, {"reset", true}, {"text", "one\n"}},
      {{"type", "shell.serverLog"}, {"dir", "/p"}, {"text", "two\n"}},
      {{"type", "shell.serverInfo"}, {"dir", "/p"}, {"running", true}, {"port", 5173}, {"pid", 42}},
      {{"type", "shell.serverLog"}, {"dir", "/p"}, {"reset", true}, {"text", "one\ntwo\nthree\n"}},
  };
  EXPECT_EQ(out.all(), want);
}

TEST(ServerLog, ANewRunStartsEmptyAndTheOldRunsLastWordsAreDropped) {
  testing::RecordingOutbox out;
  ServerLog log(out);
  const unsigned first = log.begin("/a");
  log.write(first, "old\n");
  log.watch(true);
  const std::size_t before = out.size();
  // Beginning a run on another folder while watched sends an empty reset for that folder; the next
  // write still carries the first run's number and is dropped.
  const unsigned second = log.begin("/b");
  log.write(first, "late\n");
  // The invalid byte comes back replaced by a three-byte sequence, both in the sent message and in
  // text().
  log.write(second, "new \xFF\n");
  const std::vector<json> sent = out.all();
  const std::vector<json> want = {
      {{"type", "shell.serverLog"}, {"dir", "/b"}, {"reset", true}},
      {{"type", "shell.serverLog"}, {"dir", "/b"}, {"text", "new \xEF\xBF\xBD\n"}},
  };
  EXPECT_EQ(std::vector<json>(sent.begin() + before, sent.end()), want);
  EXPECT_EQ(log.text(), "new \xEF\xBF\xBD\n");
}

TEST(ServerLog, KeepsTheNewestPartFromALineStart) {
  testing::RecordingOutbox out;
  ServerLog log(out);
  const unsigned run = log.begin("/p");
  // 300 lines of 1024 bytes are written, and the checks below rely on that exceeding kKeepBytes.
  const std::string line(1023, 'x');
  for (int i = 0; i < 300; ++i) log.write(run, line + "\n");
  log.write(run, "last\n");
  const std::string text = log.text();
  // The cut falls on a line start: the text begins with a whole 1024-byte line and stays less than
  // two lines below the limit.
  EXPECT_LE(text.size(), ServerLog::kKeepBytes);
  EXPECT_GT(text.size(), ServerLog::kKeepBytes - 2048);
  EXPECT_EQ(text.substr(0, 1024), line + "\n");
  EXPECT_EQ(text.substr(text.size() - 5), "last\n");
}

}  // namespace
}  // namespace zhost::preview
