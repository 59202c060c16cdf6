// An application published against a real sshd: stand-ins for npm and pm2 come first in the
// server's PATH and write down how they were called.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>

#include "publish/site_files.h"
#include "sshd_fixture.h"

namespace zhost::publish {
namespace {

namespace fs = std::filesystem;
using test::SshdPublish;
using zr::testing::TempHome;

// Each call is one line: the program, then every argument in brackets; npm adds the folder it
// ran in. `npm ci` leaves node_modules/.ok, a build .next/BUILD_ID. A file "fail-build" or
// "fail-pm2" beside them makes that step fail.
constexpr const char* kNpm = R"sh(#!/bin/sh
here=$(dirname "$0")
{ printf 'npm'; for a; do printf ' [%s]' "$a"; done; printf ' @ %s\n' "$(pwd -P)"; } >> "$here/calls"
case "$1" in
  ci|install) mkdir -p node_modules && : > node_modules/.ok ;;
  run) if [ -e "$here/fail-build" ]; then echo "Type error: в app/page.js нет export default" >&2; exit 1; fi
       mkdir -p .next && : > .next/BUILD_ID ;;
esac
)sh";
// pm2 keeps one marker file per started name in pm2-state, and describe succeeds only when that
// marker exists, so the first publish starts the app and later ones reload it. start writes the
// marker named by its fourth argument, the value after --name.
constexpr const char* kPm2 = R"sh(#!/bin/sh
here=$(dirname "$0")
{ printf 'pm2'; for a; do printf ' [%s]' "$a"; done; printf '\n'; } >> "$here/calls"
mkdir -p "$here/pm2-state"
case "$1" in
  describe) [ -e "$here/pm2-state/$2" ] ;;
  start|reload) if [ -e "$here/fail-pm2" ]; then echo "[PM2][ERROR] Process failed to launch" >&2; exit 1; fi
       if [ "$1" = start ]; then : > "$here/pm2-state/$4"; fi ;;
esac
)sh";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class SshdApp : public SshdPublish {
 protected:
  // The fixture's own setup may skip the test. If it does not, the npm and pm2 scripts go into
  // bin() with owner execute permission. The project then gets sources, production and local env
  // files, and node_modules, .next and .git content that must not reach the server.
  void SetUp() override {
    SshdPublish::SetUp();
    if (IsSkipped()) return;
    for (auto [name, text] : {std::pair{"npm", kNpm}, std::pair{"pm2", kPm2}}) {
      zr::testing::write_file(bin() / name, text);
      fs::permissions(bin() / name, fs::perms::owner_all);
    }
    // The project name is Cyrillic, so the pm2 name must come from package.json's "@acme/shop",
    // which gives "shop".
    project_ = Project{"p2", "Магазин", home_.home() / "Zezodo" / "shop"};
    zr::testing::write_file(
        project_.root / "package.json",
        R"({"name":"@acme/shop","scripts":{"build":"next build","start":"next start"},
                        "dependencies":{"next":"14.2.0"}})");
    zr::testing::write_file(project_.root / "package-lock.json", "{}");
    zr::testing::write_file(project_.root / "app" / "page.js", "v1");
    zr::testing::write_file(project_.root / ".env", "SECRET=dev");
    zr::testing::write_file(project_.root / ".env.local", "SECRET=local");
    zr::testing::write_file(project_.root / ".env.production", "DATABASE_URL=prod");
    zr::testing::write_file(project_.root / "node_modules" / "next" / "index.js", "x");
    zr::testing::write_file(project_.root / ".next" / "cache" / "x", "x");
    zr::testing::write_file(project_.root / ".git" / "HEAD", "x");
  }

  // One entry per npm or pm2 call, in the order they ran.
  std::vector<std::string> calls() const {
    return lines_of(zr::testing::read_file(bin() / "calls"));
  }
  // Removing the log lets each publish be checked against its own calls only.
  void clear_calls() const { fs::remove(bin() / "calls"); }

  // The release `current` points at, as the link holds it.
  static std::string current(const fs::path& folder) {
    // read_symlink returns the text the link holds, a relative "releases/<name>", which is why
    // releases() builds its entries the same way.
    std::error_code ec;
    return fs::read_symlink(folder / "current", ec).string();
  }
  static std::vector<std::string> releases(const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder / "releases", ec))
      out.push_back("releases/" + e.path().filename().string());
    // Release names sort by time, so after sorting the newest release is last.
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(SshdApp, AnApplicationIsBuiltOnTheServerAndRunByPm2) {
  EXPECT_EQ(project_kind(project_.root), ProjectKind::app);
  const fs::path folder = server_side("shop");
  std::vector<Progress> seen;
  auto first = publish(target(folder), &seen);
  ASSERT_EQ(first.end, PublishOutcome::End::done) << first.text;
  EXPECT_EQ(first.app, "shop");
  EXPECT_EQ(first.warning, "");

  ASSERT_EQ(releases(folder).size(), 1u);
  const std::string release = releases(folder)[0];
  EXPECT_EQ(current(folder), release);
  const fs::path live = folder / release;
  EXPECT_EQ(zr::testing::read_file(folder / "current" / "app" / "page.js"), "v1");
  EXPECT_EQ(zr::testing::read_file(live / ".env.production"), "DATABASE_URL=prod");
  for (const char* never : {".env", ".env.local", ".git", "node_modules/next"})
    EXPECT_FALSE(fs::exists(live / never)) << never;
  // What is there of node_modules and .next the server made itself.
  EXPECT_TRUE(fs::exists(live / "node_modules" / ".ok"));
  EXPECT_TRUE(fs::exists(live / ".next" / "BUILD_ID"));
  EXPECT_FALSE(fs::exists(live / ".next" / "cache"));

  // npm logs its physical working directory, which is the release folder itself, not the current
  // link.
  const std::string cwd = "@ " + live.string();
  // A package-lock.json exists, so dependencies come from npm ci. The name is unknown to pm2, so
  // it is started with npm start, using --cwd on the current link, and then the process list is
  // saved.
  EXPECT_EQ(calls(), (std::vector<std::string>{
                         "npm [ci] " + cwd,
                         "npm [run] [build] " + cwd,
                         "pm2 [describe] [shop]",
                         "pm2 [start] [npm] [--name] [shop] [--cwd] [" + folder.string() +
                             "/current] [--] [start]",
                         "pm2 [save]",
                     }));
  ASSERT_FALSE(seen.empty());
  // A percentage may repeat but never goes back, and the last report says the files are on the
  // server.
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].percent, seen[i - 1].percent);
  EXPECT_TRUE(seen.back().server);
  // One step names .env.production, so the user learns that this file was sent.
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const Progress& p) {
    return p.step.find(".env.production") != std::string::npos;
  }));

  // The next versions reload the running application; one release stays behind for a return.
  std::vector<std::string> kept = {release};
  // Without package-lock.json the later publishes use npm install instead of ci. pm2 now knows the
  // name and reloads it with --update-env. Only the previous release and the new one remain.
  for (const char* version : {"v2", "v3"}) {
    clear_calls();
    zr::testing::write_file(project_.root / "app" / "page.js", version);
    fs::remove(project_.root / "package-lock.json");
    auto next = publish(target(folder));
    ASSERT_EQ(next.end, PublishOutcome::End::done) << next.text;
    EXPECT_EQ(zr::testing::read_file(folder / "current" / "app" / "page.js"), version);
    const std::string now = current(folder);
    EXPECT_EQ(releases(folder), (std::vector<std::string>{kept.back(), now}));
    kept.push_back(now);
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           "npm [install] @ " + (folder / now).string(),
                           "npm [run] [build] @ " + (folder / now).string(),
                           "pm2 [describe] [shop]",
                           "pm2 [reload] [shop] [--update-env]",
                           "pm2 [save]",
                       }));
  }
}

// Each case adds a flag file that makes one server step fail. The message must hold both the
// publisher's text and the tool's stderr, current must still point at the first release, and the
// failed release must be gone.
TEST_F(SshdApp, AFailureOnTheServerKeepsThePreviousReleaseRunning) {
  const fs::path folder = server_side("shop");
  ASSERT_EQ(publish(target(folder)).end, PublishOutcome::End::done);
  const std::string previous = current(folder);
  struct Case {
    const char* flag;
    std::vector<std::string> said;
    const char* last_call;
  } cases[] = {
      {"fail-build",
       {"Ошибка сборки на сервере (npm run build, код 1)",
        "Type error: в app/page.js нет export default"},
       "npm [run] [build]"},
      {"fail-pm2",
       {"pm2 не запустил новую версию — работает прежняя", "Process failed to launch"},
       "pm2 [reload] [shop] [--update-env]"},
  };
  for (const auto& c : cases) {
    clear_calls();
    zr::testing::write_file(bin() / c.flag, "");
    zr::testing::write_file(project_.root / "app" / "page.js", "broken");
    auto r = publish(target(folder));
    // The flag is removed right after the publish, so the next case starts with every step
    // working.
    fs::remove(bin() / c.flag);
    EXPECT_EQ(r.end, PublishOutcome::End::failed) << c.flag;
    for (const auto& text : c.said) EXPECT_NE(r.text.find(text), std::string::npos) << r.text;
    EXPECT_EQ(current(folder), previous) << c.flag;
    EXPECT_EQ(zr::testing::read_file(folder / "current" / "app" / "page.js"), "v1") << c.flag;
    // The failed release is gone; nothing ran after the failing step.
    EXPECT_EQ(releases(folder), std::vector<std::string>{previous}) << c.flag;
    const auto seen = calls();
    ASSERT_FALSE(seen.empty()) << c.flag;
    // rfind at position 0 is a prefix test, since the npm line also carries the folder after the
    // call.
    EXPECT_EQ(seen.back().rfind(c.last_call, 0), 0u) << seen.back();
  }
}

// Without pm2 the publish fails with a fixed message before any folder is made or any call is
// logged on the server.
TEST_F(SshdApp, AServerWithoutPm2OrAFolderOfOtherFilesIsRefusedBeforeUploading) {
  fs::remove(bin() / "pm2");
  const fs::path folder = server_side("shop");
  auto no_pm2 = publish(target(folder));
  EXPECT_EQ(no_pm2.end, PublishOutcome::End::failed);
  EXPECT_EQ(no_pm2.text, "На сервере нет pm2 — установите его (npm i -g pm2)");
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(calls().empty());

  // A folder a web server may show: the sources and .env.production must not land there.
  zr::testing::write_file(bin() / "pm2", kPm2);
  fs::permissions(bin() / "pm2", fs::perms::owner_all);
  // A folder that already holds an index.html is refused, and neither releases nor current appears
  // in it.
  const fs::path site = server_side("site");
  zr::testing::write_file(site / "index.html", "site");
  auto mixed = publish(target(site));
  EXPECT_EQ(mixed.end, PublishOutcome::End::failed);
  EXPECT_NE(mixed.text.find("уже лежат другие файлы"), std::string::npos) << mixed.text;
  EXPECT_FALSE(fs::exists(site / "releases"));
  EXPECT_FALSE(fs::exists(site / "current"));
  EXPECT_TRUE(calls().empty());
}

// Folder names with quotes, substitutions, backslashes, globs and option-like words must arrive as
// literal names, and the package name "x; touch pwned" becomes the pm2 name "x-touch-pwned".
TEST_F(SshdApp, HostileFolderAndProjectNamesStayValues) {
  zr::testing::write_file(project_.root / "package.json",
                          R"({"name":"x; touch pwned","scripts":{"start":"node server.js"}})");
  // With no lock file and no build script, the calls are npm install followed by pm2, with no
  // build step.
  fs::remove(project_.root / "package-lock.json");
  const fs::path srv = server_side("");
  const fs::path remote_home = ::getpwuid(::getuid())->pw_dir;
  for (const std::string name :
       {"it's an app; touch pwned", "$(touch pwned) `touch pwned` \"q\"", "a\\b * -rf"}) {
    clear_calls();
    const fs::path folder = srv / name;
    auto r = publish(target(folder));
    ASSERT_EQ(r.end, PublishOutcome::End::done) << name << ": " << r.text;
    EXPECT_EQ(r.app, "x-touch-pwned");
    EXPECT_EQ(zr::testing::read_file(folder / "current" / "app" / "page.js"), "v1") << name;
    const std::string cwd = "@ " + (folder / current(folder)).string();
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           "npm [install] " + cwd,
                           "pm2 [describe] [x-touch-pwned]",
                           "pm2 [start] [npm] [--name] [x-touch-pwned] [--cwd] [" +
                               folder.string() + "/current] [--] [start]",
                           "pm2 [save]",
                       }))
        << name;
    // All three folders share one pm2 name, so removing its marker makes the next one start rather
    // than reload.
    fs::remove(bin() / "pm2-state" / "x-touch-pwned");
  }
  // "pwned" must appear in none of the places where a stray command could have run: the server
  // folder, the remote user's home, the local home, the project and bin.
  for (const fs::path& where : {srv, remote_home, home_.home(), project_.root, bin()})
    EXPECT_FALSE(fs::exists(where / "pwned")) << where;
}

}  // namespace
}  // namespace zhost::publish
