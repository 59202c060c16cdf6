// Decisions without any input or output: permissions, where a message goes while a task runs,
// and the stored conversation as the model reads it.
#include <gtest/gtest.h>

#include "agent/conversation_run.h"
#include "agent/model_history.h"
#include "agent/permissions.h"
#include "base/utf8_pieces.h"
#include "core/utf8.h"

namespace zhost::agent {
namespace {

// Table-driven check of gate_for. Each case gives a tool, a permission mode, a work mode, whether
// the tool was already allowed for this task, and the gate expected. Read across, the cases show
// that reading tools pass everywhere. "plan" refuses writes and commands even when they were
// allowed. "acceptEdits" lets file writes through but still asks for commands unless they were
// allowed. Work mode "ask" refuses edits.
TEST(Permissions, ModesDecideWhatAsksFirst) {
  struct Case {
    const char* tool;
    const char* permission;
    const char* work;
    bool allowed_for_task;
    Gate gate;
  };
  const std::vector<Case> cases = {
      {"read_file", "default", "agent", false, Gate::allow},
      {"grep_files", "plan", "ask", false, Gate::allow},
      {"write_file", "default", "agent", false, Gate::ask},
      {"edit_file", "default", "debug", true, Gate::allow},
      {"write_file", "acceptEdits", "agent", false, Gate::allow},
      {"run_command", "acceptEdits", "agent", false, Gate::ask},
      {"run_command", "acceptEdits", "agent", true, Gate::allow},
      {"run_command", "default", "agent", false, Gate::ask},
      {"write_file", "plan", "agent", true, Gate::refuse},
      {"run_command", "plan", "agent", true, Gate::refuse},
      {"edit_file", "acceptEdits", "ask", false, Gate::refuse},
      {"write_file", "something else", "agent", false, Gate::ask},  // unknown modes ask
      {"ask_user", "plan", "ask", false, Gate::allow},
  };
  for (const Case& c : cases) {
    // kind_of reduces the tool name to its kind first, so gate_for never sees the name itself.
    Modes m{c.permission, c.work};
    EXPECT_EQ(gate_for(kind_of(c.tool), m, c.allowed_for_task), c.gate)
        << c.tool << " " << c.permission << " " << c.work;
  }
}

// Only the text varies between deliveries; the other three fields are fixed.
TurnRequest req(const std::string& text) { return {text, "agent", "auto", ""}; }

// On an idle run the first message starts a task. While it runs, "steer" goes to the running task
// and "queue" waits for a later one.
TEST(ConversationRun, MessagesWhileATaskRunsAreNeverLost) {
  ConversationRun run;
  EXPECT_EQ(run.deliver(req("first"), ""), ConversationRun::Delivery::start);
  EXPECT_EQ(run.deliver(req("also this"), "steer"), ConversationRun::Delivery::steer);
  EXPECT_EQ(run.deliver(req("later"), "queue"), ConversationRun::Delivery::queue);
  EXPECT_EQ(run.deliver(req("and then"), "queue"), ConversationRun::Delivery::queue);
  auto steer = run.take_steer();
  ASSERT_EQ(steer.size(), 1u);
  EXPECT_EQ(steer[0].text, "also this");
  // take_steer drains what it returns, so a second call comes back empty.
  EXPECT_TRUE(run.take_steer().empty());

  // Steering that came too late for the task becomes the next task, before the queue.
  run.deliver(req("one more thing"), "");
  // next_after(false) is a normal end. "one more thing" was delivered with an empty mode while
  // running, so it counts as late steering and comes out ahead of "later". That leaves only "and
  // then" queued.
  auto next = run.next_after(false);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->text, "one more thing");
  next = run.next_after(false);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->text, "later");
  EXPECT_EQ(run.queue_items().size(), 1u);

  // A stop pauses the queue, and unread steering joins it.
  run.deliver(req("unread"), "steer");
  // next_after(true) is a stop. Nothing new starts, the run goes idle, and the unread steer is
  // appended after the queued item.
  EXPECT_FALSE(run.next_after(true));
  EXPECT_FALSE(run.running());
  auto items = run.queue_items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["text"], "and then");
  EXPECT_EQ(items[1]["text"], "unread");

  // "Now" on a queued item starts it when nothing runs; the rest waits for the next task.
  bool found = false;
  // found reports whether the id exists. With nothing running, queue_now returns that item as the
  // task to start and marks the run running.
  auto now = run.queue_now(items[1]["id"], found);
  EXPECT_TRUE(found);
  ASSERT_TRUE(now);
  EXPECT_EQ(now->text, "unread");
  EXPECT_TRUE(run.running());
  next = run.next_after(false);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->text, "and then");
  // The queue is now empty, so next_after yields nothing and the run turns idle.
  EXPECT_FALSE(run.next_after(false));
  EXPECT_TRUE(run.idle());
}

// Two pieces of late steering merge into one task. Their texts are joined by a blank line in
// delivery order, and their attachments are concatenated, 1 + 1 = 2.
TEST(ConversationRun, LateSteeringBecomesOneTaskWithEveryAttachment) {
  ConversationRun run;
  run.deliver(req("task"), "");
  TurnRequest a = req("first note"), b = req("second note");
  a.attachments = json::array({{{"kind", "file"}, {"name", "a.txt"}}});
  b.attachments = json::array({{{"kind", "link"}, {"name", "b"}}});
  run.deliver(a, "steer");
  run.deliver(b, "");
  auto next = run.next_after(false);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->text, "first note\n\nsecond note");
  EXPECT_EQ(next->attachments.size(), 2u);
}

TEST(ConversationRun, SteeringIsPendingUntilTakenOrQueued) {
  ConversationRun run;
  run.deliver(req("task"), "");
  // The message that started the task is not pending; only steering not yet taken is listed.
  EXPECT_TRUE(run.pending_items().empty());

  // Taken by the running task: it leaves the pending list with the id the page showed it under.
  run.deliver(req("a"), "steer");
  auto pending = run.pending_items();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0]["text"], "a");
  auto taken = run.take_steer();
  ASSERT_EQ(taken.size(), 1u);
  // The taken request records the pending id it was listed under, so the page can match the two.
  EXPECT_EQ(taken[0].pending, std::vector<std::string>{pending[0]["id"].get<std::string>()});
  EXPECT_TRUE(run.pending_items().empty());

  // Too late for the task: the next task takes every one of them.
  run.deliver(req("b"), "steer");
  run.deliver(req("c"), "");
  pending = run.pending_items();
  ASSERT_EQ(pending.size(), 2u);
  auto next = run.next_after(false);
  ASSERT_TRUE(next);
  // The merged next task carries both pending ids, in delivery order.
  EXPECT_EQ(next->pending, (std::vector<std::string>{pending[0]["id"], pending[1]["id"]}));
  EXPECT_TRUE(run.pending_items().empty());

  // "Now" on a queued item makes it pending under its queue id.
  run.deliver(req("q"), "queue");
  std::string id = run.queue_items()[0]["id"];
  bool found = false;
  // While a task runs, queue_now turns the queued item into steering, and it is listed as pending
  // under its queue id.
  run.queue_now(id, found);
  pending = run.pending_items();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0]["id"], id);

  // A stop moves what was never taken to the queue, where it no longer counts as pending.
  EXPECT_FALSE(run.next_after(true));
  EXPECT_TRUE(run.pending_items().empty());
  auto queued = run.queue_items();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0]["text"], "q");
  auto now = run.queue_now(queued[0]["id"], found);
  ASSERT_TRUE(now);
  EXPECT_TRUE(now->pending.empty());
}

// Each interrupt is accepted while running. After the stop the newest one, B, runs first, and A is
// kept for the next turn rather than discarded.
TEST(ConversationRun, InterruptRunsNextAndKeepsAnEarlierInterruption) {
  ConversationRun run;
  run.deliver(req("long task"), "");
  EXPECT_EQ(run.deliver(req("instead A"), "interrupt"), ConversationRun::Delivery::interrupt);
  EXPECT_EQ(run.deliver(req("instead B"), "interrupt"), ConversationRun::Delivery::interrupt);
  auto next = run.next_after(true);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->text, "instead B");
  next = run.next_after(false);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->text, "instead A");
}

TEST(ConversationRun, QueueNowWhileRunningSteersAndDropForgets) {
  ConversationRun run;
  run.deliver(req("task"), "");
  run.deliver(req("q1"), "queue");
  run.deliver(req("q2"), "queue");
  auto items = run.queue_items();
  bool found = false;
  // While running, queue_now returns nothing yet still finds the item, which moves to the running
  // task's steering.
  EXPECT_FALSE(run.queue_now(items[0]["id"], found));
  EXPECT_TRUE(found);
  auto steer = run.take_steer();
  ASSERT_EQ(steer.size(), 1u);
  EXPECT_EQ(steer[0].text, "q1");
  // Dropping q2 empties the queue. An unknown id makes queue_drop return false and makes queue_now
  // set found to false.
  EXPECT_TRUE(run.queue_drop(items[1]["id"]));
  EXPECT_FALSE(run.queue_drop("missing"));
  run.queue_now("missing", found);
  EXPECT_FALSE(found);
  EXPECT_TRUE(run.queue_items().empty());
}

// Meta is written only when given, so old-form entries without meta can be built.
json entry(const std::string& kind, const std::string& text, json meta = nullptr) {
  json e = {{"kind", kind}, {"text", text}};
  if (!meta.is_null()) e["meta"] = meta;
  return e;
}

// Entries before the first user message, such as the note, are left out. A thought and the tool
// call after it share one assistant message, so eleven entries become nine messages. A "denied"
// entry adds no message of its own.
TEST(ModelHistory, StoredEntriesBecomeAValidExchange) {
  json entries = {
      entry("note", "before any task: not the model's"),
      entry("user", "сделай сайт"),
      entry("thought", "Смотрю папку"),
      entry("tool", "list_dir {}", {{"tool", "list_dir"}, {"args", json::object()}}),
      entry("result", "index.html", {{"ok", true}}),
      entry("tool", "read_file {\"path\":\"index.html\"}"),  // older form: only the text
      entry("result", "<h1>", {{"ok", true}}),
      entry("final", "Готово"),
      entry("user", "ещё"),
      entry("tool", "run_command {}",
            {{"tool", "run_command"}, {"args", {{"command", "sleep 9"}}}}),
      entry("denied", "Задача прервана"),
  };
  ModelHistory h = history_messages(entries, 1'000'000);
  EXPECT_FALSE(h.trimmed);
  std::vector<std::string> roles;
  for (const json& m : h.messages) roles.push_back(m["role"]);
  EXPECT_EQ(roles, (std::vector<std::string>{"user", "assistant", "tool", "assistant", "tool",
                                             "assistant", "user", "assistant", "tool"}));
  EXPECT_EQ(h.messages[1]["content"], "Смотрю папку");
  // The old-form entry has no meta, so the tool name and JSON arguments are parsed back from its
  // text.
  EXPECT_EQ(h.messages[3]["tool_calls"][0]["function"]["name"], "read_file");
  EXPECT_EQ(json::parse(
                h.messages[3]["tool_calls"][0]["function"]["arguments"].get<std::string>())["path"],
            "index.html");
  // Each tool message answers the id of the call before it.
  EXPECT_EQ(h.messages[4]["tool_call_id"], h.messages[3]["tool_calls"][0]["id"]);
  EXPECT_EQ(h.messages[5]["content"], "Готово");
  // A call whose result never came (the host ended) still gets an answer.
  EXPECT_EQ(h.messages[8]["content"], "не завершено — ход прервался");
}

// Ten tasks of over 1000 characters each, against a budget of 3500. Whole earlier tasks are
// dropped from the front, trimmed is set, and the list still starts with a user message and ends
// with the last task.
TEST(ModelHistory, TrimsWholeEarlierTasksButKeepsTheLast) {
  json entries = json::array();
  for (int i = 0; i < 10; ++i) {
    entries.push_back(entry("user", "задача " + std::to_string(i) + std::string(1000, 'x')));
    entries.push_back(entry("final", "ok"));
  }
  ModelHistory h = history_messages(entries, 3500);
  EXPECT_TRUE(h.trimmed);
  ASSERT_FALSE(h.messages.empty());
  EXPECT_EQ(h.messages.front()["role"], "user");
  EXPECT_EQ(h.messages.back()["content"], "ok");
  EXPECT_NE(h.messages[h.messages.size() - 2]["content"].get<std::string>().find("задача 9"),
            std::string::npos);
  // With a budget of 10 the last task alone is already over, yet its two messages remain.
  ModelHistory tiny = history_messages(entries, 10);
  EXPECT_EQ(tiny.messages.size(), 2u) << "the last task stays whatever its size";
}

// Two results of 5000 characters make 10000, over a budget of 7000. Shrinking the oldest result,
// a, below 500 is enough, so b keeps its full 5000.
TEST(ModelHistory, CompactsOldestToolResultsFirst) {
  json messages = json::array({
      {{"role", "user"}, {"content", "go"}},
      {{"role", "tool"}, {"tool_call_id", "a"}, {"content", std::string(5000, 'a')}},
      {{"role", "tool"}, {"tool_call_id", "b"}, {"content", std::string(5000, 'b')}},
  });
  compact_results(messages, 7000);
  EXPECT_LT(messages[1]["content"].get<std::string>().size(), 500u);
  EXPECT_EQ(messages[2]["content"].get<std::string>().size(), 5000u);
}

// Utf8Pieces joins a byte stream cut at arbitrary points. feed holds back an incomplete multibyte
// sequence until the next piece. An invalid byte becomes U+FFFD (EF BF BD) at once. finish flushes
// a sequence that never completed as U+FFFD.
TEST(Utf8, StreamsCutInsideCharacters) {
  struct Case {
    std::vector<std::string> pieces;
    std::string joined;
  };
  const std::vector<Case> cases = {
      {{"a\xD0",
        "\x96"
        "b"},
       "aЖb"},                             // two bytes over two pieces
      {{"\xE2", "\x82", "\xAC!"}, "€!"},   // three bytes over three
      {{"\xF0\x9F", "\x98\x80"}, "😀"},     // four bytes over two
      {{"x\xFF", "y"}, "x\xEF\xBF\xBDy"},  // invalid, not held
      {{"\xD0", "z"}, "\xEF\xBF\xBDz"},    // a lead byte that never completes
  };
  for (const Case& c : cases) {
    Utf8Pieces text;
    std::string joined;
    for (const std::string& p : c.pieces) joined += text.feed(p);
    joined += text.finish();
    EXPECT_EQ(joined, c.joined);
  }
  // utf8_prefix counts bytes: "ЖЖ" is four bytes, and 3 would split the second letter, so one Ж is
  // kept. utf8_char_count counts characters.
  EXPECT_EQ(zr::utf8_prefix("ЖЖ", 3), "Ж");
  EXPECT_EQ(zr::utf8_char_count("Жx"), 2u);
}

}  // namespace
}  // namespace zhost::agent
