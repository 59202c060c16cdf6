/*
 * Checks that Utf8Pieces rebuilds UTF-8 text from bytes that arrive in arbitrary pieces. A
 * character split across feed calls comes out whole, and bytes that can never form a character
 * come out as R.
 */
#include "base/utf8_pieces.h"

#include <gtest/gtest.h>

namespace zhost {
namespace {

const std::string R = "\xEF\xBF\xBD";

TEST(Utf8Pieces, KeepsACharacterSplitBetweenReadsWhole) {
  const std::string text = "лог ✓ 𝄞 end";
  // Every cut from 0 to size() is tried, including cuts inside the two-, three- and four-byte
  // characters. Each must give the text back unchanged once finish() has run.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    Utf8Pieces pieces;
    std::string out = pieces.feed(text.substr(0, cut));
    out += pieces.feed(text.substr(cut));
    out += pieces.finish();
    EXPECT_EQ(out, text) << "cut at " << cut;
  }
}

TEST(Utf8Pieces, WhatCanNeverBeACharacterIsReplaced) {
  struct Case {
    std::vector<std::string> pieces;
    std::string want;
  };
  const Case cases[] = {
      {{"a\xFFz"}, "a" + R + "z"},
      {{"a\xF8\x80\x80z"}, "a" + R + R + R + "z"},  // no character begins with 0xF8
      {{"ok\xF0\x9D", "\x84\x9E!"}, "ok𝄞!"},
      {{"ok\xF0\x9D"}, "ok" + R + R},    // cut off for good
      {{"\xE2\x82", "z"}, R + R + "z"},  // the rest never came
      {{"\x84\x9E"}, R + R},             // continuations alone
  };
  for (const auto& c : cases) {
    Utf8Pieces pieces;
    std::string out;
    // The pieces of one case are fed in order to the same Utf8Pieces. finish() then flushes
    // whatever is still held back as an unfinished character.
    for (const auto& p : c.pieces) out += pieces.feed(p);
    out += pieces.finish();
    EXPECT_EQ(out, c.want) << c.pieces.front();
  }
}

}  // namespace
}  // namespace zhost
