// When a failed dev server goes to the agent, and what the agent is told.
#include "preview/dev_repair.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zhost::preview {
namespace {

using After = RepairRules::After;

// Each Case replays its events against a fresh RepairRules. Refusals and ends use the last ticket
// failed() handed out, and after every case no repair may be left running.
TEST(RepairRules, OneRepairPerStartOfTheUserAndAStopEndsIt) {
  // Each step is an event; `expect` is what the rules answer to it.
  enum class Event { fail, refuse, end_done, end_stopped, reset };
  struct Step {
    Event event;
    const char* expect;  // "repair", "report", "restart", "fail", "nothing", or "" for reset
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"repaired, then the restart fails: reported, no second repair",
       {{Event::fail, "repair"},
        {Event::end_done, "restart"},
        {Event::fail, "report"},
        {Event::fail, "report"}}},
      {"the user stops the repair: the failure stands, nothing more is tried",
       {{Event::fail, "repair"}, {Event::end_stopped, "fail"}, {Event::fail, "report"}}},
      {"the user's retry allows one more repair",
       {{Event::fail, "repair"},
        {Event::end_done, "restart"},
        {Event::fail, "report"},
        {Event::reset, ""},
        {Event::fail, "repair"},
        {Event::end_stopped, "fail"}}},
      {"the agent is busy: reported as a failure",
       {{Event::fail, "repair"}, {Event::refuse, ""}, {Event::fail, "report"}}},
      {"the user restarts while the agent works: its end changes nothing",
       {{Event::fail, "repair"}, {Event::reset, ""}, {Event::end_done, "nothing"}}},
      {"an end told twice restarts once",
       {{Event::fail, "repair"}, {Event::end_done, "restart"}, {Event::end_done, "nothing"}}},
  };
  for (const Case& c : cases) {
    RepairRules rules;
    // Holds the last non-empty result of failed(). A fail answered with "report" leaves it
    // unchanged, so a later end still refers to the earlier ticket.
    std::optional<RepairRules::Ticket> ticket;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      std::string got;
      switch (s.event) {
        case Event::fail: {
          auto t = rules.failed();
          got = t ? "repair" : "report";
          if (t) ticket = t;
          break;
        }
        case Event::refuse:
          // Dereferencing is sound because every case opens with a fail that yields "repair", so a
          // ticket exists before any refuse or end.
          rules.refused(*ticket);
          break;
        case Event::end_done:
        case Event::end_stopped: {
          const After after = rules.ended(*ticket, s.event == Event::end_stopped);
          got = after == After::restart ? "restart" : after == After::fail ? "fail" : "nothing";
          break;
        }
        // Refuse and reset give no answer, so `got` stays empty and matches "" in the table.
        case Event::reset:
          rules.reset();
          break;
      }
      EXPECT_EQ(got, s.expect) << c.name << ", step " << i;
    }
    EXPECT_FALSE(rules.repairing()) << c.name;
  }
}

// A ticket is an identity. After reset() the next ticket differs, and ending the stale first
// ticket yields nothing while the second repair keeps running.
TEST(RepairRules, WhileTheAgentWorksNoOtherRepairStarts) {
  RepairRules rules;
  auto first = rules.failed();
  ASSERT_TRUE(first);
  EXPECT_TRUE(rules.repairing());
  EXPECT_FALSE(rules.failed());
  rules.reset();
  auto second = rules.failed();
  ASSERT_TRUE(second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(rules.ended(*first, false), After::nothing) << "an old ticket";
  EXPECT_TRUE(rules.repairing());
}

TEST(LogTail, PlainTextOfTheLogsEnd) {
  std::string many;
  for (int i = 1; i <= 60; ++i) many += "строка " + std::to_string(i) + "\n";
  std::string expected_many;
  for (int i = 21; i <= 60; ++i)
    expected_many += "строка " + std::to_string(i) + (i < 60 ? "\n" : "");

  const std::string wide(4000, 'x');
  std::string ya;  // 2 bytes each: 4200 bytes in all
  for (int i = 0; i < 2100; ++i) ya += "я";
  struct Case {
    const char* name;
    std::string log;
    std::string tail;
  };
  // In the 4 KB case the last 4096 bytes would start inside the first wide line, so the tail
  // starts at the next line: 4000 x's, a newline and 10 bytes of text. In the cut case the last
  // 4096 bytes are "b" plus the last 4095 bytes of ya, starting at byte 105, which is
  // mid-character. The tail therefore begins at byte 106, the last 2047 characters.
  const Case cases[] = {
      {"colours, cursor moves and titles go",
       "\x1b[90m$ npm run dev\x1b[0m\r\n\x1b]0;title\x07\x1b[31mError\x1b[39m: x\x1b[2K\n",
       "$ npm run dev\nError: x"},
      {"the last 40 lines", many, expected_many},
      {"at most 4 KB, from a line start", "a\n" + wide + "\n" + wide + "\nконец\n",
       wide + "\nконец"},
      // 4096 bytes from the end fall inside a character: the tail starts after it.
      {"a long line is cut between characters", std::string(5000, 'a') + ya + "b",
       ya.substr(4200 - 2047 * 2) + "b"},
      {"empty", "", ""},
      {"a lone escape at the end", "текст\x1b", "текст"},
  };
  // log_tail drops terminal escapes and carriage returns, keeps at most 40 lines and 4096 bytes,
  // and drops the final newline.
  for (const Case& c : cases) EXPECT_EQ(log_tail(c.log), c.tail) << c.name;
}

// repair_task gives the fixed instruction in `text` and the cleaned log tail separately in
// `quoted`. fixing_text is the status shown while the agent works.
TEST(RepairTask, CarriesTheCommandItsCodeAndTheLog) {
  const RepairTask task =
      repair_task("npm run dev", 1, "\x1b[90m$ npm run dev\x1b[0m\nError: Cannot find module\n");
  EXPECT_EQ(task.text,
            "Предпросмотр не запускается: команда «npm run dev» завершилась с кодом 1. Найди "
            "причину по журналу сервера и исправь проект, чтобы сервер разработки запускался. "
            "Сам сервер не запускай: предпросмотр перезапустит его, когда ты закончишь.\n\n"
            "Конец журнала сервера:");
  EXPECT_EQ(task.quoted, "$ npm run dev\nError: Cannot find module");
  EXPECT_EQ(fixing_text("npm run dev", 1),
            "«npm run dev» завершилась с кодом 1. Агент ищет причину — ход работы виден в чате.");
}

}  // namespace
}  // namespace zhost::preview
