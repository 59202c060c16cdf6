/*
 * Checks the JSON line codec: to_line writes a value on one compact line with keys sorted, and
 * parse_line turns raw bytes into a value or nothing, keeping a line with bad UTF-8 by replacing
 * the bad bytes.
 */
#include "core/json_line.h"

#include <gtest/gtest.h>

namespace zr {
namespace {

TEST(JsonLine, WritesCompactSortedAndEscaped) {
  const auto value = nlohmann::json::parse(R"({"type":"shell.log","text":"a\nb","b":[1, 2]})");
  // Keys come out in alphabetical order, there are no spaces after commas, and the newline stays
  // escaped as \n.
  EXPECT_EQ(to_line(value), R"({"b":[1,2],"text":"a\nb","type":"shell.log"})");
}

TEST(JsonLine, ReadsWhatTheReaderAccepts) {
  struct Case {
    std::string bytes;
    std::optional<std::string> parsed;  // compact form, nothing when dropped
  };
  const std::vector<Case> cases = {
      {"[1,2]", "[1,2]"},
      {"{\"a\":1}\r", "{\"a\":1}"},
      {"\"x\"  \t", "\"x\""},
      {"   ", std::nullopt},
      {"", std::nullopt},
      {"{\"type\":", std::nullopt},
      {"{\"t\":\"a\xff"
       "b\"}",
       "{\"t\":\"a\xEF\xBF\xBD"
       "b\"}"},
      {"{\"t\":\"\xC3\"}", "{\"t\":\"\xEF\xBF\xBD\"}"},  // cut sequence
      {"{\"t\":\"\xED\xA0\x80\"}",
       "{\"t\":\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"}"},  // surrogate
      {"{\"t\":\"\xD0\xBF\xF0\x9F\x99\x82\"}", "{\"t\":\"\xD0\xBF\xF0\x9F\x99\x82\"}"},
  };
  for (const auto& c : cases) {
    const auto value = parse_line(c.bytes);
    // The presence check is fatal, so the dereference below runs only when both sides agree that a
    // value exists.
    ASSERT_EQ(value.has_value(), c.parsed.has_value()) << c.bytes;
    if (value) {
      EXPECT_EQ(to_line(*value), *c.parsed) << c.bytes;
    }
  }
}

}  // namespace
}  // namespace zr
