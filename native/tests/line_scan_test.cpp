/*
 * Checks that scan_line, which finds routing facts in a line without building a value, agrees with
 * nlohmann's parser on every line. expect_as_parsed runs both readers on a line and compares
 * validity, the span of the value, whether it is an object, whether its type is the close-guard
 * string, whether rpc is present and where a string text lies. The cases cover escaped keys,
 * duplicate keys, nesting, malformed syntax, NUL bytes, byte order marks and extreme numbers. A
 * second test checks that nesting depth does not need a stack.
 */
#include "core/line_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zr {
namespace {

// Routing as it was decided on a parsed value: the scanner must agree with it on every line.
void expect_as_parsed(const std::string& line) {
  const auto facts = scan_line(line);
  // With false as the third argument, a bad line gives a discarded value instead of throwing, so
  // validity can be compared directly.
  const auto value = nlohmann::json::parse(line, nullptr, false);
  ASSERT_EQ(facts.has_value(), !value.is_discarded()) << line;
  if (!facts) return;
  // start and length are both offsets into the line, and the slice from one to the other must
  // reparse to the whole value. This shows that surrounding white space, a byte order mark and a
  // trailing CR lie outside the span.
  EXPECT_EQ(nlohmann::json::parse(line.substr(facts->start, facts->length - facts->start)), value)
      << line;
  EXPECT_EQ(facts->object, value.is_object()) << line;
  if (!value.is_object()) return;
  const auto type = value.find("type");
  // For duplicate keys the scanner must pick the same type value the reader keeps, as the two
  // duplicate-type cases check.
  EXPECT_EQ(facts->close_guard,
            type != value.end() && type->is_string() && *type == "shell.closeGuard")
      << line;
  EXPECT_EQ(facts->rpc, value.contains("rpc")) << line;
  const auto text = value.find("text");
  const bool is_text = text != value.end() && text->is_string();
  ASSERT_EQ(facts->text.has_value(), is_text) << line;
  if (is_text) {
    // The pair is a begin and end offset covering the quoted string with its quotes, since the
    // slice is reparsed as JSON and must equal the decoded text.
    const auto [begin, end] = *facts->text;
    EXPECT_EQ(nlohmann::json::parse(line.substr(begin, end - begin)), *text) << line;
  }
}

TEST(LineScan, AgreesWithTheJsonReader) {
  const std::vector<std::string> lines = {
      // values of every kind, and white space around them
      "[1,2]",
      "  {\"a\":1}\r\n",
      "\"x\"",
      "true",
      "null",
      "-0.5e-3",
      "{}",
      "[]",
      "[[],{}]",
      // what routing looks at, written in every way
      R"({"type":"shell.closeGuard","text":"• a"})",
      R"({"type":"shell.closeGuard"})",
      R"({"text":"a","type":"shell.closeGuard"})",
      R"({"typ\u0065":"shell.close\u0047uard","text":"\n\"\\"})",
      R"({"type":"shell.closeGuard","type":"x"})",
      R"({"type":"x","type":"shell.closeGuard"})",
      R"({"type":"shell.closeGuard","text":"a","text":5})",
      R"({"type":"shell.closeGuard","text":{"text":"a"}})",
      R"({"type":"shell.closeGuard","text":[],"x":{"text":"b"}})",
      R"({"type":["shell.closeGuard"]})",
      R"({"inner":{"type":"shell.closeGuard","rpc":1}})",
      R"([{"type":"shell.closeGuard"}])",
      R"({"rpc":null,"method":"x"})",
      R"({"rp\u0063":0})",
      R"({"type":"delta","text":"слово \ud83d\ude00"})",
      // what the reader drops
      "",
      "   ",
      "{\"type\":",
      "{\"a\":1}x",
      "[1,]",
      "{\"a\":1,}",
      "{,}",
      "[1 2]",
      "{\"a\" 1}",
      "{1:2}",
      "01",
      "1.",
      ".5",
      "-",
      "1e",
      "1e+",
      "+1",
      "tru",
      "nul",
      "\"a",
      "\"\\x\"",
      "\"\\u12\"",
      "\"\\ud800\"",
      "\"\\udc00\"",
      "\"\\ud800\\u0041\"",
      "\"a\tb\"",
      "[1]]",
      "{\"a\":1}}",
      "[",
      "{",
      "\"\\",
      "1 2",
      // a NUL byte ends the input for the JSON reader
      std::string("[1]\0x", 5),
      std::string("6\0,2", 4),
      std::string("[\0]", 3),
      std::string("\"a\0\"", 4),
      // and skips a byte order mark at the start
      "\xEF\xBB\xBF{\"rpc\":1}",
      "\xEF\xBB\xBF",
      " \xEF\xBB\xBF1",
      "\xEF\xBB\xBF\xEF\xBB\xBF1",
      // numbers at the edge of a double
      "1e308",
      "1.7976931348623157e308",
      "1.7976931348623159e308",
      "1e309",
      "-1e400",
      "1e-400",
      "0.0000e99999",
      std::string(400, '9'),
      "0." + std::string(500, '0') + "1e800",
  };
  for (const auto& line : lines) expect_as_parsed(line);
}

TEST(LineScan, DeepNestingNeedsNoStack) {
  const size_t depth = 1'000'000;
  // The depth is one million, so the scanner must count nesting rather than spend a call per
  // level.
  const std::string deep = std::string(depth, '[') + std::string(depth, ']');
  ASSERT_TRUE(scan_line(deep).has_value());
  // Dropping the last bracket leaves one array open, and a line of only opening braces is never
  // complete, so both must be refused.
  EXPECT_FALSE(scan_line(deep.substr(0, deep.size() - 1)).has_value());
  EXPECT_FALSE(scan_line(std::string(depth, '{')).has_value());
}

}  // namespace
}  // namespace zr
