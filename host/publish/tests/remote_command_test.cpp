/*
 * Runs the remote shell snippets locally with /bin/sh to check their quoting and the
 * upload-beside-then-rename steps. sh runs a script in a folder and returns its outcome. kHostile
 * holds strings that sh would otherwise interpret. The tests check that shell_quote returns each
 * string unchanged, that the prepare and swap commands from remote_folders handle such site names,
 * and that a failing swap restores the old site.
 */
#include "publish/remote_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "agent/command_runner.h"
#include "testing/temp_home.h"

namespace zhost::publish {
namespace {

namespace fs = std::filesystem;
using zr::testing::TempHome;

agent::CommandOutcome sh(const std::string& script, const fs::path& cwd) {
  agent::StopSignal stop;
  return agent::run_program(
      {"/bin/sh", "-c", script}, cwd, {}, [](std::string_view) {}, stop);
}

// The strings cover quotes, the close-and-reopen quote sequence itself, command substitution,
// separators, globs, option-like words, a tab and non-ASCII letters.
const char* const kHostile[] = {
    "plain",          "with space",    "it's",          "'",      "''", "a;touch pwned",
    "$(touch pwned)", "`touch pwned`", "back\\slash",   "\"dq\"", "*",  "-rf",
    "a'\\''b",        "tab\there",     "ünï кириллица",
};

TEST(ShellQuote, EveryStringComesBackAsOneWordUnchanged) {
  TempHome home;
  for (const char* s : kHostile) {
    // printf appends '|' to each argument, so a single '|' at the end shows the quoted string
    // stayed one word.
    auto r = sh("printf '%s|' " + shell_quote(s), home.home());
    EXPECT_EQ(r.exit_code, 0) << s;
    EXPECT_EQ(r.output, std::string(s) + "|") << s;
  }
  EXPECT_FALSE(fs::exists(home.home() / "pwned"));
}

TEST(RemoteCommands, PrepareAndSwapKeepHostileNamesToThemselves) {
  TempHome home;
  for (const char* name : {"site a;touch pwned", "it's $(touch pwned)", "-rf `touch pwned`"}) {
    const std::string site = (home.home() / "www" / name).string();
    const RemoteFolders f = remote_folders(site);
    // The prepare output is searched for "zr-site", which is absent before any site exists and
    // present once a swap has put one in place.
    auto prepared = sh(remote_prepare_command(f), home.home());
    ASSERT_EQ(prepared.exit_code, 0) << prepared.output;
    EXPECT_EQ(prepared.output.find("zr-site"), std::string::npos);
    // First version.
    zr::testing::write_file(fs::path(f.incoming) / "index.html", "v1");
    // The swap takes whatever f.incoming holds as the new site.
    ASSERT_EQ(sh(remote_swap_command(f), home.home()).exit_code, 0);
    EXPECT_EQ(zr::testing::read_file(fs::path(site) / "index.html"), "v1");
    EXPECT_NE(sh(remote_prepare_command(f), home.home()).output.find("zr-site"), std::string::npos);
    // Second version replaces the first whole; nothing is left beside it.
    zr::testing::write_file(fs::path(f.incoming) / "index.html", "v2");
    ASSERT_EQ(sh(remote_swap_command(f), home.home()).exit_code, 0);
    EXPECT_EQ(zr::testing::read_file(fs::path(site) / "index.html"), "v2");
    // After the second swap neither the incoming nor the previous folder is left behind.
    EXPECT_FALSE(fs::exists(f.incoming));
    EXPECT_FALSE(fs::exists(f.previous));
  }
  EXPECT_FALSE(fs::exists(home.home() / "pwned"));
  EXPECT_FALSE(fs::exists(home.home() / "www" / "pwned"));
}

TEST(RemoteCommands, AFailedSwapPutsTheOldSiteBack) {
  TempHome home;
  const RemoteFolders f = remote_folders((home.home() / "site").string());
  zr::testing::write_file(fs::path(f.site) / "index.html", "old");
  // Nothing was uploaded: the second rename fails.
  EXPECT_NE(sh(remote_swap_command(f), home.home()).exit_code, 0);
  // The non-zero exit alone is not enough; the old content must be back under the site's own name.
  EXPECT_EQ(zr::testing::read_file(fs::path(f.site) / "index.html"), "old");
}

}  // namespace
}  // namespace zhost::publish
