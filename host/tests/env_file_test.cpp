/*
 * Tests the helpers that read, edit and mask .env text, check variable names and file names, and
 * decide whether a .gitignore text excludes a keys file at the project root. Each edit is checked
 * by parsing its output back to the value that was written.
 */
#include "workspace/env_file.h"

#include <gtest/gtest.h>

#include "workspace/gitignore.h"

namespace zhost {
namespace {

TEST(ParseEnv, ReadsTheUsualForms) {
  // Single quotes keep spaces and # literally, and double quotes take backslash escapes. A
  // trailing \r is dropped. A # after a space starts a comment, but a # inside a value does not.
  // Lines without = are skipped.
  auto vars = parse_env(
      "# comment\n"
      "API_KEY=abc123\n"
      "export TOKEN = 'sp ace#x'\n"
      "QUOTED=\"a\\nb \\\"c\\\"\"\r\n"
      "INLINE=value # note\n"
      "EMPTY=\n"
      "not an assignment\n"
      "HASH=a#b");
  std::vector<std::pair<std::string, std::string>> expected = {
      {"API_KEY", "abc123"}, {"TOKEN", "sp ace#x"}, {"QUOTED", "a\nb \"c\""},
      {"INLINE", "value"},   {"EMPTY", ""},         {"HASH", "a#b"}};
  ASSERT_EQ(vars.size(), expected.size());
  for (std::size_t i = 0; i < vars.size(); ++i) {
    EXPECT_EQ(vars[i].name, expected[i].first);
    EXPECT_EQ(vars[i].value, expected[i].second) << vars[i].name;
  }
}

TEST(SetEnv, ChangesOneVariableAndKeepsEverythingElse) {
  struct Case {
    std::string before, name, value, after;
  } cases[] = {
      {"", "A", "1", "A=1\n"},
      {"# keys\nA=old\nB=2\n", "A", "new", "# keys\nA=new\nB=2\n"},
      {"B=2", "A", "1", "B=2\nA=1\n"},
      {"A=1\nA=2\n", "A", "3", "A=3\n"},
      {"A=1\n", "A", "with space", "A=\"with space\"\n"},
      {"A=1\n", "A", "line\nbreak \"q\"", "A=\"line\\nbreak \\\"q\\\"\"\n"},
  };
  // The name's first line is replaced in place and later duplicates are removed. A missing name is
  // appended, with a newline added first when the text lacks one. Values with spaces or line
  // breaks are written in double quotes with escapes.
  for (const auto& c : cases) {
    std::string out = set_env(c.before, c.name, c.value);
    EXPECT_EQ(out, c.after) << c.before;
    // Whatever is written reads back as the same value.
    bool found = false;
    for (const auto& var : parse_env(out))
      if (var.name == c.name) {
        EXPECT_EQ(var.value, c.value);
        found = true;
      }
    EXPECT_TRUE(found);
  }
  // remove_env drops every assignment of the name but leaves commented-out ones alone.
  EXPECT_EQ(remove_env("A=1\nB=2\nA=3\n# A=4\n", "A"), "B=2\n# A=4\n");
}

TEST(EnvNames, OnlyUpperCaseLettersDigitsAndUnderscore) {
  // A name is upper-case ASCII letters, digits and underscore, and does not start with a digit.
  for (const char* good : {"API_KEY", "_X", "A1"}) EXPECT_TRUE(valid_env_name(good)) << good;
  for (const char* bad : {"", "1A", "api_key", "A-B", "A B", "A=B", "КЛЮЧ"})
    EXPECT_FALSE(valid_env_name(bad)) << bad;
}

TEST(MaskEnvText, KeepsNamesAndCommentsAndHidesEveryValue) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"API_KEY=abc123\n", "API_KEY=[скрыто]\n"},
      {"export TOKEN = 'sp ace'\r\n", "export TOKEN = [скрыто]\r\n"},
      {"EMPTY=\n", "EMPTY=\n"},
      {"# a note\n\n", "# a note\n\n"},
      {"#OLD=secret\n", "#OLD=[скрыто]\n"},
      {"  # OLD = secret", "  # OLD = [скрыто]"},
      {"stray tail of a value\n", "[скрыто]\n"},
      {"A=1\nB=\"x\"", "A=[скрыто]\nB=[скрыто]"},
  };
  // Commented-out assignments and any line that is neither an assignment nor a comment are hidden
  // too, while an empty value stays empty.
  for (const Case& c : cases) EXPECT_EQ(mask_env_text(c.text), c.shown) << c.text;
  EXPECT_TRUE(is_env_file_name(".env"));
  EXPECT_TRUE(is_env_file_name(".env.local"));
  // Only .env and names starting with .env. count as env files.
  EXPECT_FALSE(is_env_file_name(".envrc"));
  EXPECT_FALSE(is_env_file_name("x.env"));
}

TEST(MaskValue, NeverShowsMostOfTheValue) {
  EXPECT_EQ(mask_value(""), "");
  // A short value shows a fixed eight dots; a longer one keeps its first four and last two
  // characters around four dots.
  EXPECT_EQ(mask_value("short"), "••••••••");
  EXPECT_EQ(mask_value("sk-0123456789abcdefXY"), "sk-0••••XY");
}

TEST(Gitignore, DecidesWhetherAKeysFileIsExcluded) {
  struct Case {
    std::string gitignore, file;
    bool excluded;
  } cases[] = {
      {"", ".env", false},
      {".env\n", ".env", true},
      {"/.env\n", ".env", true},
      {".env*\n", ".env.local", true},
      {"*.local\n", ".env.local", true},
      {"**/.env\n", ".env", true},
      {"*\n!.env\n", ".env", false},
      {".env/\n", ".env", false},        // folders only
      {"config/.env\n", ".env", false},  // another folder's file
      {"# .env\n", ".env", false},
      {".env.local\n", ".env", false},
  };
  // A ! line undoes an earlier match, a trailing slash matches only folders, and a pattern with a
  // folder in it names a different file.
  for (const auto& c : cases)
    EXPECT_EQ(gitignore_excludes(c.gitignore, c.file), c.excluded)
        << c.gitignore << " / " << c.file;
}

}  // namespace
}  // namespace zhost
