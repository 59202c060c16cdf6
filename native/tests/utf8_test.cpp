#include "core/utf8.h"

#include <gtest/gtest.h>

#include "core/base64.h"

namespace zr {
namespace {

// The edges of every sequence length, as both processes must judge them alike.
TEST(Utf8, JudgesSequencesAtTheirEdges) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},
      {"plain", true},
      {"\xC2\x80", true},           // U+0080, the first two-byte character
      {"\xC1\xBF", false},          // overlong two-byte form
      {"\xE0\x9F\xBF", false},      // overlong three-byte form
      {"\xE0\xA0\x80", true},       // U+0800
      {"\xED\x9F\xBF", true},       // U+D7FF, just below the surrogates
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xEF\xBF\xBF", true},       // U+FFFF
      {"\xF0\x8F\xBF\xBF", false},  // overlong four-byte form
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF, the last character
      {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
      {"\xF5\x80\x80\x80", false},  // no such lead byte
      {"\xD0", false},              // cut at the end
      {"\xE2\x82", false},          // cut at the end
      {"\xD0\x41", false},          // a lead byte without its continuation
      {"\x80", false},              // a lone continuation byte
      {"\xD0\xBF\xF0\x9F\x99\x82 \xE2\x82\xAC", true},
  };
  for (const auto& [text, valid] : cases) {
    EXPECT_EQ(is_valid_utf8(text), valid) << ::testing::PrintToString(text);
    EXPECT_EQ(valid_utf8(text) == text, valid) << ::testing::PrintToString(text);
    EXPECT_TRUE(is_valid_utf8(valid_utf8(text))) << ::testing::PrintToString(text);
  }
  EXPECT_EQ(valid_utf8("a\xE2\x82z"), "a\xEF\xBF\xBD\xEF\xBF\xBDz");  // one mark per byte
}

TEST(Utf8, CutsNeverInsideACharacter) {
  EXPECT_EQ(utf8_prefix("ЖЖ", 3), "Ж");
  EXPECT_EQ(utf8_prefix("ЖЖ", 4), "ЖЖ");
  EXPECT_EQ(utf8_prefix("ab", 0), "");
  EXPECT_EQ(utf8_cut_chars("Жx🙂y", 3), "Жx🙂");
  EXPECT_EQ(utf8_cut_chars("a\xFF"
                           "bc",
                           2),
            "a\xFF");  // an invalid byte counts as one
  EXPECT_EQ(utf8_cut_chars("ab", 5), "ab");
  EXPECT_EQ(utf8_char_count("Жx🙂"), 3u);
}

TEST(Base64, DecodesWithOrWithoutPaddingAndRefusesOtherCharacters) {
  EXPECT_EQ(base64_decode("Zm9vYg==").value(), "foob");
  EXPECT_EQ(base64_decode("Zm9vYg").value(), "foob");
  EXPECT_EQ(base64_decode("//4/").value(), "\xff\xfe\x3f");
  EXPECT_FALSE(base64_decode("Zm9v YQ==").has_value());
  EXPECT_FALSE(base64_decode("Zm9v-_").has_value());  // the URL alphabet is not this one
}

}  // namespace
}  // namespace zr
