/*
 * Tests three helpers from app_release. pm2_name takes the package.json name, or else the
 * project's name, and reduces it to a lowercase name joined by dashes. release_name formats a time
 * point so that the names sort as time runs. remote_script must pass its arguments to sh as plain
 * positional values.
 */
#include "publish/app_release.h"

#include <gtest/gtest.h>

#include "agent/command_runner.h"
#include "publish/remote_command.h"
#include "testing/temp_home.h"

namespace zhost::publish {
namespace {

namespace fs = std::filesystem;
using zr::testing::TempHome;

// The cases trace the rule: a scope such as "@acme/" is dropped, each run of other characters
// becomes one '-', leading dashes go, and a non-text or empty name falls back to the project. A
// name with nothing usable, such as ".." or a Cyrillic project, becomes "app", and the result is
// cut to 40 characters.
TEST(Pm2Name, FromPackageJsonElseTheProjectCutToSafeCharacters) {
  TempHome home;
  const fs::path root = home.home() / "p";
  struct Case {
    const char* package;  // nullptr: no package.json
    const char* project;
    const char* name;
  } cases[] = {
      {R"({"name":"@acme/Shop.Front"})", "x", "shop.front"},
      {R"({"name":"my_app"})", "x", "my_app"},
      {"{\"name\":\"x; rm -rf / $(id)\"}", "x", "x-rm-rf-id"},
      {R"({"name":"--help"})", "x", "help"},
      {R"({"name":".."})", "x", "app"},
      {R"({"name":""})", "Blog 2", "blog-2"},
      {R"({"name":42})", "Магазин", "app"},
      {nullptr, "it's; touch pwned", "it-s-touch-pwned"},
      {R"({"name":"a-very-long-name-that-goes-on-and-on-and-on-for-ever"})", "x",
       "a-very-long-name-that-goes-on-and-on-and"},
  };
  for (const auto& c : cases) {
    fs::remove_all(root);
    fs::create_directories(root);
    if (c.package) zr::testing::write_file(root / "package.json", c.package);
    EXPECT_EQ(pm2_name(Project{"id", c.project, root}), c.name) << (c.package ? c.package : "-");
  }
}

TEST(ReleaseName, SortsInTheOrderOfTime) {
  using namespace std::chrono;
  // The expected name is year, month and day, then hours, minutes and seconds, then milliseconds,
  // all zero-padded, so plain string order matches time order even across a second boundary.
  const system_clock::time_point at = sys_days{year{2025} / 3 / 9} + hours(7) + milliseconds(5);
  EXPECT_EQ(release_name(at), "20250309-070000-005");
  EXPECT_LT(release_name(at), release_name(at + milliseconds(1)));
  EXPECT_LT(release_name(at + milliseconds(999)), release_name(at + seconds(1)));
}

TEST(RemoteScript, ArgumentsReachTheScriptAsValuesOnly) {
  TempHome home;
  const std::vector<std::string> args = {
      "it's; touch pwned", "$(touch pwned)", "`touch pwned`", "\"q\" * -rf", "", "a\\b\nc"};
  agent::StopSignal stop;
  // A local sh runs the script, and printf brackets each positional argument; the empty string and
  // the one with a newline must each arrive whole, and nothing may run.
  auto r = agent::run_program(
      {"/bin/sh", "-c", remote_script(R"(printf '[%s]' "$@")", args)}, home.home(), {},
      [](std::string_view) {}, stop);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::string expected;
  for (const auto& a : args) expected += "[" + a + "]";
  EXPECT_EQ(r.output, expected);
  EXPECT_FALSE(fs::exists(home.home() / "pwned"));
}

}  // namespace
}  // namespace zhost::publish
