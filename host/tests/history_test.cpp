/*
 * Tests the project version history in two layers: task_version, a pure choice over an already
 * listed set of versions, and VersionHistory, which keeps snapshots of a project folder in a
 * separate git directory. Each VersionHistory test opens the history through the fixture, saves,
 * then reads back through versions, files and diff, and finally restores or pushes. Results come
 * as ok/value/error wrappers, so each step is checked for ok before its value is used, and error
 * texts are compared word for word.
 */
#include "workspace/history_module.h"
#include "workspace/version_history.h"

#include <gtest/gtest.h>

#include <git2.h>

#include "testing/temp_home.h"

namespace zhost {
namespace {

namespace fs = std::filesystem;
using zr::testing::TempHome;

// Each test gets a fresh temporary home. The project folder and the git directory that holds its
// history are kept apart inside it, which lets tests check that the project itself gains no .git.
class HistoryTest : public ::testing::Test {
 protected:
  TempHome home;
  fs::path project = home.home() / "Zezodo" / "site";
  fs::path git_dir = home.home() / "data" / "history" / "p1.git";

  // Opens the history for this fixture's pair of paths; a failed open is reported through EXPECT
  // together with the error text.
  std::unique_ptr<VersionHistory> open() {
    auto h = VersionHistory::open(git_dir, project);
    EXPECT_TRUE(h.ok()) << h.error();
    return std::move(h.value());
  }
};

TEST(TaskVersion, TheFirstAgentVersionAfterTheAnswer) {
  auto v = [](const char* sha, const char* at, const char* author) {
    Version out;
    out.sha = sha;
    out.at = at;
    out.author = author;
    return out;
  };
  // Newest first, as the history lists them.
  const std::vector<Version> versions = {
      v("d", "2024-05-01T10:09:00.000Z", "agent"), v("c", "2024-05-01T10:05:00.000Z", "user"),
      v("b", "2024-05-01T10:03:00.000Z", "agent"), v("a", "2024-05-01T10:01:00.000Z", "agent")};
  struct Case {
    std::string answered_at, sha;  // sha "" when none
  };
  // Traced over the list above: 10:02:30 is after a, so it takes b, the first agent version at or
  // after it. 10:04:00 passes over c because its author is user and lands on d. At 10:10:00 no
  // version is newer, so there is none.
  const std::vector<Case> cases = {
      {"2024-05-01T10:01:00.700Z", "a"},  // saved within the answer's second
      {"2024-05-01T10:02:30.000Z", "b"},
      {"2024-05-01T10:04:00.000Z", "d"},  // the user's own version is not the task's
      {"2024-05-01T10:10:00.000Z", ""},   // nothing saved after it
      {"", "d"},                          // no time: the agent's latest
  };
  for (const Case& c : cases) {
    auto found = task_version(versions, c.answered_at);
    EXPECT_EQ(found ? found->sha : "", c.sha) << c.answered_at;
  }
  // With no answer time and only a user's version, there is no agent version to fall back on, so
  // nothing is found.
  EXPECT_FALSE(task_version({v("u", "2024-05-01T10:00:00.000Z", "user")}, ""));

  // Two tasks that ended within one second: the task's text, its version's caption, decides.
  auto captioned = [&](const char* sha, const char* message) {
    Version out = v(sha, "2024-05-01T10:20:00.000Z", "agent");
    out.message = message;
    return out;
  };
  const std::vector<Version> close = {captioned("second", "Поправь заголовок"),
                                      captioned("first", "Сделай страницу")};
  // Both versions carry the same second, and both count as after the answer at 10:20:00.400 within
  // that second, so only the caption tells them apart. Without text, the older of the two,
  // "first", is taken.
  EXPECT_EQ(task_version(close, "2024-05-01T10:20:00.400Z", "Поправь заголовок")->sha, "second");
  EXPECT_EQ(task_version(close, "2024-05-01T10:20:00.400Z", "Сделай страницу")->sha, "first");
  EXPECT_EQ(task_version(close, "2024-05-01T10:20:00.400Z")->sha, "first");
}

TEST_F(HistoryTest, SavesListsDiffsAndRestoresAsANewVersion) {
  zr::testing::write_file(project / "index.html", "<h1>one</h1>\n");
  zr::testing::write_file(project / "style.css", "body{}\n");
  zr::testing::write_file(project / ".env", "API_KEY=secret\n");
  zr::testing::write_file(project / ".env.example", "API_KEY=\n");
  // Before the first save the folder holds a key file, its example and a node_modules tree, so the
  // first version shows which of them are kept out.
  zr::testing::write_file(project / "node_modules" / "lib" / "x.js", "x");
  auto history = open();

  auto first = history->save("Первая", "agent");
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(first.value().has_value());
  EXPECT_FALSE(fs::exists(project / ".git"));  // the project folder is not made a repository
  EXPECT_FALSE(history->save("", "user").value().has_value());  // nothing changed

  zr::testing::write_file(project / "index.html", "<h1>two</h1>\n<p>new</p>\n");
  fs::remove(project / "style.css");
  zr::testing::write_file(project / "app.js", "run()\n");
  auto second = history->save("", "user");
  ASSERT_TRUE(second.value().has_value());

  auto versions = history->versions(50).value();
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(versions[0].message, "Сохранение");  // an empty caption gets a default
  EXPECT_EQ(versions[0].author, "user");
  // Worked counts for the second save: three files changed (index.html edited, style.css removed,
  // app.js added). The added lines are the two new lines of index.html plus run(), which makes 3.
  // The removed lines are <h1>one</h1> and body{}, which makes 2.
  EXPECT_EQ(versions[0].files, 3u);
  EXPECT_EQ(versions[0].added, 3u);
  EXPECT_EQ(versions[0].removed, 2u);
  EXPECT_EQ(versions[1].author, "agent");

  // Keys and service folders never enter a version; the example of the keys does.
  std::vector<std::string> first_files;
  // files lists one version's changes, each with a status letter. In the first version every entry
  // is A and sorted by path, and .env and node_modules are absent.
  auto changed = history->files(versions[1].sha);
  for (const auto& f : changed.value()) first_files.push_back(f.status + " " + f.path);
  EXPECT_EQ(first_files,
            (std::vector<std::string>{"A .env.example", "A index.html", "A style.css"}));

  auto diff = history->diff(versions[0].sha, "index.html");
  ASSERT_TRUE(diff.ok()) << diff.error();
  EXPECT_NE(diff.value().find("-<h1>one</h1>"), std::string::npos);
  EXPECT_NE(diff.value().find("+<p>new</p>"), std::string::npos);
  EXPECT_EQ(history->diff(versions[0].sha, "nope.txt").error(), "в этой версии файл не менялся");
  EXPECT_EQ(history->files("not-a-sha").error(), "нет такой версии");

  // Unsaved work, then back to the first version: the work is saved first, nothing is lost.
  zr::testing::write_file(project / "draft.txt", "unsaved\n");
  // restore takes the first version's sha. The draft is saved as its own version before the folder
  // is rewritten, and ignored paths such as .env and node_modules stay as they were.
  auto restored = history->restore(versions[1].sha);
  ASSERT_TRUE(restored.ok()) << restored.error();
  EXPECT_EQ(zr::testing::read_file(project / "index.html"), "<h1>one</h1>\n");
  EXPECT_TRUE(fs::exists(project / "style.css"));
  EXPECT_FALSE(fs::exists(project / "app.js"));
  EXPECT_FALSE(fs::exists(project / "draft.txt"));
  EXPECT_EQ(zr::testing::read_file(project / ".env"), "API_KEY=secret\n");  // keys untouched
  EXPECT_TRUE(fs::exists(project / "node_modules" / "lib" / "x.js"));

  versions = history->versions(50).value();
  // Four versions now, newest first: the restore itself, the automatic save of the draft, then the
  // two earlier saves. Restoring does not drop the versions made after the one brought back.
  ASSERT_EQ(versions.size(), 4u);
  EXPECT_EQ(versions[0].author, "restore");
  EXPECT_EQ(versions[1].message, "Перед возвратом к версии");
  // The saved draft can itself be brought back.
  ASSERT_TRUE(history->restore(versions[1].sha).ok());
  EXPECT_EQ(zr::testing::read_file(project / "draft.txt"), "unsaved\n");
}

// The project's own .gitignore may un-ignore anything, but never a key file.
TEST_F(HistoryTest, AGitignoreThatUnignoresKeysCannotPutThemIntoAVersion) {
  // These patterns would un-ignore a key file at the root, its suffixed variants, and one in a
  // subfolder. The expected list still shows only .gitignore and index.html entering the version.
  zr::testing::write_file(project / ".gitignore", "!.env\n!.env.*\n!sub/.env\n");
  zr::testing::write_file(project / ".env", "API_KEY=secret\n");
  zr::testing::write_file(project / ".env.local", "API_KEY=secret\n");
  zr::testing::write_file(project / "sub" / ".env", "API_KEY=secret\n");
  zr::testing::write_file(project / "index.html", "x\n");
  auto history = open();
  ASSERT_TRUE(history->save("Первая", "agent").ok());
  auto versions = history->versions(50).value();
  ASSERT_EQ(versions.size(), 1u);
  auto changed = history->files(versions[0].sha);
  ASSERT_TRUE(changed.ok());
  std::vector<std::string> files;
  for (const auto& f : changed.value()) files.push_back(f.path);
  EXPECT_EQ(files, (std::vector<std::string>{".gitignore", "index.html"}));
}

TEST_F(HistoryTest, LeavesTheProjectsOwnRepositoryAlone) {
  zr::testing::write_file(project / "index.html", "x\n");
  git_libgit2_init();
  git_repository* own = nullptr;
  ASSERT_EQ(git_repository_init(&own, project.c_str(), 0), 0);
  git_repository_free(own);
  // HEAD of the project's own repository is read before saving, so the check after the save shows
  // the history wrote nothing into it.
  std::string head_before = zr::testing::read_file(project / ".git" / "HEAD");

  auto history = open();
  ASSERT_TRUE(history->save("v", "user").ok());
  EXPECT_EQ(zr::testing::read_file(project / ".git" / "HEAD"), head_before);
  EXPECT_FALSE(fs::exists(project / ".git" / "refs" / "heads" / "main"));
  auto changed = history->files(history->versions(1).value().at(0).sha);
  ASSERT_TRUE(changed.ok()) << changed.error();
  // No path in the saved version starts with .git/, so the project's own repository is not copied
  // into the history.
  for (const auto& f : changed.value())
    EXPECT_EQ(f.path.rfind(".git/", 0), std::string::npos) << f.path;
}

// push takes the remote, a user and a token, and returns a PushResult whose state is compared.
// Here it is ok for the first push and again for a second push after another save.
TEST_F(HistoryTest, PushesWithoutEverOverwritingTheRemote) {
  zr::testing::write_file(project / "index.html", "x\n");
  fs::path remote = home.home() / "remote.git";
  git_libgit2_init();
  git_repository* bare = nullptr;
  ASSERT_EQ(git_repository_init(&bare, remote.c_str(), 1), 0);
  git_repository_free(bare);

  auto history = open();
  ASSERT_TRUE(history->save("v1", "user").ok());
  EXPECT_EQ(history->push(remote.string(), "u", "t").state, "ok");
  zr::testing::write_file(project / "index.html", "y\n");
  ASSERT_TRUE(history->save("v2", "user").ok());
  EXPECT_EQ(history->push(remote.string(), "u", "t").state, "ok");

  // Another computer's history in the same repository: refused, never forced.
  TempHome other_home;
  fs::path other = other_home.home() / "other";
  zr::testing::write_file(other / "a.txt", "other\n");
  auto foreign = VersionHistory::open(other_home.home() / "h.git", other).value();
  ASSERT_TRUE(foreign->save("foreign", "user").ok());
  // The foreign history was created separately and shares nothing with what is already in the
  // remote, so the push is expected to be refused with state conflict; text carries the reason.
  PushResult refused = foreign->push(remote.string(), "u", "t");
  EXPECT_EQ(refused.state, "conflict") << refused.text;
  // A remote path that does not exist gives state error rather than conflict.
  EXPECT_EQ(history->push((home.home() / "missing.git").string(), "u", "t").state, "error");
}

}  // namespace
}  // namespace zhost
