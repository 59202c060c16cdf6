// The pieces of a model's stream: server-sent events cut anywhere, chunks gathered into a reply,
// reasoning written between think tags.
#include <gtest/gtest.h>

#include "agent/chat_stream.h"
#include "agent/sse_parser.h"
#include "agent/think_splitter.h"

namespace zhost::agent {
namespace {

using nlohmann::json;

std::vector<SseEvent> parse_in_pieces(const std::string& stream, std::size_t cut) {
  SseParser parser;
  std::vector<SseEvent> events;
  for (std::size_t at = 0; at < stream.size(); at += cut) {
    for (auto& e : parser.feed(std::string_view(stream).substr(at, cut))) events.push_back(e);
  }
  for (auto& e : parser.finish()) events.push_back(e);
  return events;
}

TEST(SseParser, SameEventsHoweverTheStreamIsCut) {
  struct Case {
    const char* name;
    std::string stream;
    std::vector<std::pair<std::string, std::string>> events;  // (name, data)
  };
  const std::vector<Case> cases = {
      {"lf", "data: a\n\ndata: b\n\n", {{"", "a"}, {"", "b"}}},
      {"crlf", "data: a\r\n\r\ndata: b\r\n\r\n", {{"", "a"}, {"", "b"}}},
      {"cr only", "data: a\r\rdata: b\r\r", {{"", "a"}, {"", "b"}}},
      {"comment keep-alive", ": ping\n\ndata: x\n\n", {{"", "x"}}},
      {"two data lines", "data: one\ndata: two\n\n", {{"", "one\ntwo"}}},
      {"named event", "event: error\ndata: {}\n\n", {{"error", "{}"}}},
      {"no space after colon", "data:tight\n\n", {{"", "tight"}}},
      {"last event without blank line", "data: a\n\ndata: end", {{"", "a"}, {"", "end"}}},
      {"cyrillic", "data: Привет\n\n", {{"", "Привет"}}},
  };
  for (const Case& c : cases) {
    for (std::size_t cut = 1; cut <= c.stream.size(); ++cut) {
      auto events = parse_in_pieces(c.stream, cut);
      ASSERT_EQ(events.size(), c.events.size()) << c.name << " cut " << cut;
      for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].name, c.events[i].first) << c.name;
        EXPECT_EQ(events[i].data, c.events[i].second) << c.name;
      }
    }
  }
}

TEST(SseParser, EndlessLineIsAFaultNotMemory) {
  SseParser parser;
  std::string block(1024 * 1024, 'x');
  for (int i = 0; i < 17 && parser.ok(); ++i) (void)parser.feed(block);
  EXPECT_FALSE(parser.ok());
  EXPECT_TRUE(parser.feed("\n\ndata: later\n\n").empty());
}

TEST(ThinkSplitter, TagsCutAnywhereStillSeparateReasoning) {
  const std::string text = "<think>план</think>Ответ <b>жирный</b> и 3 < 4";
  for (std::size_t cut = 1; cut <= text.size(); ++cut) {
    ThinkSplitter splitter;
    std::string answer, reasoning;
    for (std::size_t at = 0; at < text.size(); at += cut) {
      auto p = splitter.feed(text.substr(at, cut));
      answer += p.answer;
      reasoning += p.reasoning;
    }
    auto p = splitter.finish();
    answer += p.answer;
    reasoning += p.reasoning;
    EXPECT_EQ(reasoning, "план") << "cut " << cut;
    EXPECT_EQ(answer, "Ответ <b>жирный</b> и 3 < 4") << "cut " << cut;
  }
}

json delta_chunk(json delta, json finish = nullptr) {
  return {{"choices", json::array({{{"index", 0}, {"delta", delta}, {"finish_reason", finish}}})}};
}

TEST(ChatStream, GathersAnswerReasoningCallsAndUsage) {
  std::string streamed, thought;
  ChatStream stream(
      {[&](std::string_view s) { streamed += s; }, [&](std::string_view s) { thought += s; }});
  const std::vector<json> chunks = {
      delta_chunk({{"role", "assistant"}, {"reasoning_content", "думаю"}}),
      delta_chunk({{"content", "Соз"}}),
      delta_chunk({{"content", "даю файл"}}),
      delta_chunk({{"tool_calls",
                    {{{"index", 0},
                      {"id", "a"},
                      {"function", {{"name", "write_file"}, {"arguments", "{\"pa"}}}}}}}),
      delta_chunk({{"tool_calls",
                    {{{"index", 1},
                      {"id", "b"},
                      {"function", {{"name", "read_file"}, {"arguments", "{}"}}}}}}}),
      delta_chunk({{"tool_calls", {{{"index", 0}, {"function", {{"arguments", "th\":\"x\"}"}}}}}}}),
      delta_chunk(json::object(), "tool_calls"),
      {{"choices", json::array()}, {"usage", {{"prompt_tokens", 100}, {"completion_tokens", 20}}}},
  };
  for (const json& c : chunks) EXPECT_FALSE(stream.take(c.dump()));
  EXPECT_FALSE(stream.take("[DONE]"));
  stream.finish();
  const ModelReply& r = stream.reply();
  EXPECT_TRUE(stream.done());
  EXPECT_EQ(r.content, "Создаю файл");
  EXPECT_EQ(streamed, "Создаю файл");
  EXPECT_EQ(thought, "думаю");
  ASSERT_EQ(r.calls.size(), 2u);
  EXPECT_EQ(r.calls[0].name, "write_file");
  EXPECT_EQ(r.calls[0].arguments, "{\"path\":\"x\"}");
  EXPECT_EQ(r.calls[1].id, "b");
  EXPECT_EQ(r.finish_reason, "tool_calls");
  ASSERT_TRUE(r.usage);
  EXPECT_EQ(r.usage->total(), 120);
}

TEST(ChatStream, UntrustedChunks) {
  struct Case {
    const char* name;
    std::vector<std::string> data;
    bool failed;        // take() reported a failure
    std::size_t calls;  // calls assembled
    int skipped;        // chunks skipped as malformed
  };
  json whole_call = {{"id", "c1"},
                     {"function", {{"name", "list_dir"}, {"arguments", {{"path", "."}}}}}};
  json huge_index = {{"index", 4000000000LL}, {"function", {{"name", "x"}, {"arguments", "{}"}}}};
  std::vector<std::string> many;
  for (int i = 0; i < 40; ++i) {
    many.push_back(
        delta_chunk({{"tool_calls", {{{"index", i}, {"function", {{"name", "x"}}}}}}}).dump());
  }
  const std::vector<Case> cases = {
      {"not json", {"{oops", "[1,2]"}, false, 0, 2},
      {"error object mid-stream", {R"({"error":{"message":"overloaded"}})"}, true, 0, 0},
      {"calls without index, arguments as object",
       {delta_chunk({{"tool_calls", {whole_call, whole_call}}}).dump()},
       false,
       2,
       0},
      {"index far out of range takes no memory",
       {delta_chunk({{"tool_calls", {huge_index}}}).dump()},
       false,
       1,
       0},
      {"tool call that is not an object",
       {delta_chunk({{"tool_calls", {42}}}).dump()},
       false,
       0,
       1},
      {"too many calls", many, true, ChatStream::kMaxCalls, 0},
      {"content of the wrong type", {delta_chunk({{"content", 5}}).dump()}, false, 0, 0},
  };
  for (const Case& c : cases) {
    ChatStream stream({});
    bool failed = false;
    for (const std::string& d : c.data) failed = stream.take(d).has_value() || failed;
    EXPECT_EQ(failed, c.failed) << c.name;
    EXPECT_EQ(stream.reply().calls.size(), c.calls) << c.name;
    EXPECT_EQ(stream.skipped(), c.skipped) << c.name;
  }
}

TEST(ChatStream, ErrorTextIsTheServers) {
  ChatStream stream({});
  auto failure = stream.take(R"({"error":{"message":"model not loaded"}})");
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find("model not loaded"), std::string::npos);
}

}  // namespace
}  // namespace zhost::agent
