// Key values kept out of tool output: which values are hidden, output that arrives in pieces,
// and writes to a key file that would replace a value.
#include "agent/secret_guard.h"

#include <gtest/gtest.h>

#include "agent_fixture.h"

namespace zhost::agent {
namespace {

using testing::TempDir;
using testing::write_file;

// Values come from .env files at the project root, with sub/.env not read, and from the held
// values passed in. Each occurrence becomes "[скрыто]". A quoted multi-line value is hidden whole
// and also line by line, while ordinary values like 3000 or development stay visible.
TEST(SecretGuard, HidesEveryKnownValueWhereverItShows) {
  TempDir tmp;
  write_file(tmp.path() / ".env", "A=abcdef123456\nPORT=3000\nMODE=development\n");
  write_file(tmp.path() / ".env.production", "B=\"line-one-xyz1\\nline-two-xyz2\"\n");
  write_file(tmp.path() / "sub" / ".env", "C=only-at-the-root-is-read\n");
  SecretGuard guard(tmp.path(), {"held-in-keychain"});
  EXPECT_EQ(guard.clean("x abcdef123456 y abcdef123456"), "x [скрыто] y [скрыто]");
  EXPECT_EQ(guard.clean("held-in-keychain"), "[скрыто]");
  EXPECT_EQ(guard.clean("line-one-xyz1\nline-two-xyz2"), "[скрыто]") << "the whole value";
  EXPECT_EQ(guard.clean("> line-two-xyz2"), "> [скрыто]") << "one line of it";
  EXPECT_EQ(guard.clean("localhost:3000 in development"), "localhost:3000 in development");
  EXPECT_EQ(guard.clean("only-at-the-root-is-read"), "only-at-the-root-is-read");

  // refresh re-reads the files, so the old value is no longer hidden and the new one is. hold adds
  // one more value at run time.
  write_file(tmp.path() / ".env", "A=replaced-value-42\n");
  guard.refresh();
  EXPECT_EQ(guard.clean("replaced-value-42 abcdef123456"), "[скрыто] abcdef123456");
  guard.hold("model-key-0099");
  EXPECT_EQ(guard.clean("model-key-0099 held-in-keychain"), "[скрыто] [скрыто]");
}

// Empty strings, short words with digits, plain numbers, addresses and ordinary words stay
// visible. Strings like "sk-abc123", words with letters and digits of nine or more characters, and
// very long words are hidden.
TEST(SecretGuard, WorthHidingLeavesOrdinaryWordsAndNumbers) {
  struct Case {
    const char* value;
    bool hidden;
  } cases[] = {{"", false},
               {"secret1", false},
               {"3000", false},
               {"127.0.0.1", false},
               {"development", false},
               {"sk-abc123", true},
               {"abcdefgh1", true},
               {"averyveryverylongword", true}};
  for (const Case& c : cases) EXPECT_EQ(worth_hiding(c.value), c.hidden) << c.value;
}

// The output is fed in chunk sizes from 1 to 64, many of which split a Cyrillic character or the
// value itself. No emitted piece may hold even the prefix "tok-0123", and the joined pieces must
// equal the whole text cleaned at once, with finish releasing whatever the stream still holds.
TEST(SecretGuard, OutputInPiecesNeverShowsAValueSplitBetweenThem) {
  TempDir tmp;
  write_file(tmp.path() / ".env", "TOKEN=tok-0123456789abcdef\n");
  SecretGuard guard(tmp.path(), {});
  const std::string output = "начало tok-0123456789abcdef\nи ещё tok-0123456789abcdef конец";
  for (std::size_t size : {1u, 2u, 3u, 5u, 7u, 13u, 64u}) {
    std::string passed;
    std::vector<std::string> pieces;
    CleanStream stream(guard, [&](std::string_view p) { pieces.emplace_back(p); });
    for (std::size_t i = 0; i < output.size(); i += size) stream.write(output.substr(i, size));
    stream.finish();
    for (const std::string& p : pieces) {
      passed += p;
      EXPECT_EQ(p.find("tok-0123"), std::string::npos) << "size " << size;
    }
    EXPECT_EQ(passed, "начало [скрыто]\nи ещё [скрыто] конец") << "size " << size;
  }
}

// The text after a write may add names and comments or fill an empty value. It is refused when a
// value is removed, changed, replaced by the mask, or moved to another name.
TEST(SecretGuard, AKeyFileMayGainNamesButKeepsEveryValue) {
  const std::string before = "A=one-value-1\nEMPTY=\n";
  struct Case {
    std::string after;
    bool ok;
  } cases[] = {{"A=one-value-1\nEMPTY=\nNEW=\n", true},
               {"# note\nA=one-value-1\nEMPTY=filled-by-agent\n", true},
               {"A=[скрыто]\nEMPTY=\n", false},
               {"EMPTY=\n", false},
               {"A=other\n", false},
               {"B=one-value-1\n", false}};
  for (const Case& c : cases) EXPECT_EQ(keeps_env_values(before, c.after).ok(), c.ok) << c.after;
}

}  // namespace
}  // namespace zhost::agent
