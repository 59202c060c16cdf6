/*
 * Checks that valid_utf8 replaces each byte that cannot begin or continue a character with R, and
 * that Utf8Pieces returns text split at any byte unchanged, holding an unfinished tail until the
 * next feed or finish.
 */
#include "preview/utf8_pieces.h"

#include <gtest/gtest.h>

namespace zhost::preview {
namespace {

const std::string R = "\xEF\xBF\xBD";

TEST(ValidUtf8, ReplacesWhatCanNeverBeACharacter) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain ascii", "plain ascii"},
      {"Привет ✓ 𝄞", "Привет ✓ 𝄞"},
      {"a\xFFz", "a" + R + "z"},
      {"\xC0\xAF", R + R},                  // overlong "/"
      {"\xED\xA0\x80", R + R + R},          // a surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},  // beyond U+10FFFF
      {"\xE2\x82", R},                      // cut off at the end
      {"\xE2\x82z", R + R + "z"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(valid_utf8(in), want) << in;
}

TEST(Utf8Pieces, KeepsACharacterSplitBetweenReadsWhole) {
  const std::string text = "лог ✓ 𝄞";
  // Every cut from 0 to text.size() is tried, so each byte inside the multibyte characters serves
  // once as the split point.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    Utf8Pieces pieces;
    std::string out = pieces.feed(text.substr(0, cut));
    out += pieces.feed(text.substr(cut));
    out += pieces.finish();
    EXPECT_EQ(out, text) << "cut at " << cut;
  }
}

// finish reports a held tail once and empties it, so a later feed of the tail's remaining bytes
// has nothing to join them to.
TEST(Utf8Pieces, AnUnfinishedCharacterAtTheEndIsReplacedOnce) {
  Utf8Pieces pieces;
  EXPECT_EQ(pieces.feed("ok\xF0\x9D"), "ok");
  EXPECT_EQ(pieces.finish(), R);
  EXPECT_EQ(pieces.finish(), "");
  EXPECT_EQ(pieces.feed("\x84\x9E"), R + R);  // the rest alone is not a character
}

}  // namespace
}  // namespace zhost::preview
