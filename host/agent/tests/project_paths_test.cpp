// Where the tools may read and write: inside the project only, links followed, service folders
// never written.
#include "agent/project_paths.h"

#include <gtest/gtest.h>

#include "agent_fixture.h"

namespace zhost::agent {
namespace {

using testing::TempDir;
using testing::write_file;

// normalize_rel turns a path given by the model, relative or absolute, into a path relative to
// root with forward slashes. Root is never created in this test.
TEST(ProjectPaths, NormalisesTheModelsPaths) {
  const fs::path root = "/home/me/Zezodo/site";
  struct Case {
    std::string path;
    std::string rel;  // empty with `error` set: refused
    std::string error;
  };
  // Backslashes become slashes, and "./" as well as doubled and trailing slashes are dropped. "."
  // and "" both mean the root itself, shown as an empty rel. An absolute path inside root is cut
  // to its relative part, while "site2", which only shares root's prefix, is refused. ".." that
  // leaves root is refused even after going down first, and so is an embedded NUL.
  const std::vector<Case> cases = {
      {"index.html", "index.html", ""},
      {"./src//app/", "src/app", ""},
      {"src\\app\\main.js", "src/app/main.js", ""},
      {".", "", ""},
      {"", "", ""},
      {"/home/me/Zezodo/site/css/a.css", "css/a.css", ""},
      {"/home/me/Zezodo/site", "", ""},
      {"/home/me/Zezodo/site2/a", "", "путь вне проекта"},
      {"/etc/passwd", "", "путь вне проекта"},
      {"../secret", "", "путь вне проекта"},
      {"src/../../x", "", "путь вне проекта"},
      {"/home/me/Zezodo/site/../other/x", "", "путь вне проекта"},
      {std::string("a\0b", 3), "", "путь вне проекта"},
  };
  for (const Case& c : cases) {
    auto got = normalize_rel(root, c.path);
    if (c.error.empty()) {
      ASSERT_TRUE(got.ok()) << c.path << ": " << got.error();
      EXPECT_EQ(got.value(), c.rel) << c.path;
    } else {
      EXPECT_EQ(got.error(), c.error) << c.path;
    }
  }
}

// A real project on disk with service folders and four links: escape is a folder outside, gitlink
// points into .git, secret-link.txt is a file outside, and home.html is a file inside.
class ProjectFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root = tmp.path() / "site";
    write_file(root / "index.html", "<h1>hi</h1>");
    write_file(root / ".git" / "config", "[core]");
    write_file(root / "node_modules" / "x" / "i.js", "");
    write_file(tmp.path() / "outside" / "secret.txt", "secret");
    fs::create_directory_symlink(tmp.path() / "outside", root / "escape");
    fs::create_directory_symlink(root / ".git", root / "gitlink");
    fs::create_symlink(tmp.path() / "outside" / "secret.txt", root / "secret-link.txt");
    fs::create_symlink(root / "index.html", root / "home.html");
  }
  TempDir tmp;
  fs::path root;
};

TEST_F(ProjectFolder, ReadingFollowsLinksOnlyInsideTheProject) {
  struct Case {
    std::string path;
    std::string error;  // empty: found
  };
  const std::vector<Case> cases = {
      {"index.html", ""},
      {"home.html", ""},    // a link to a file of the project
      {".git/config", ""},  // service folders may be read
      {"missing.txt", "нет такого файла"},
      {"escape/secret.txt", "путь вне проекта"},
      {"secret-link.txt", "путь вне проекта"},
      {"../outside/secret.txt", "путь вне проекта"},
  };
  for (const Case& c : cases) {
    // Links are followed before the path is judged, so where the target lies decides, not where
    // the link sits.
    auto got = existing_in_project(root, c.path);
    EXPECT_EQ(got.ok() ? "" : got.error(), c.error) << c.path;
  }
}

TEST_F(ProjectFolder, WritingNeverLeavesTheProjectNorTouchesServiceFolders) {
  struct Case {
    std::string path;
    std::string error;  // empty: writable
  };
  // Writing refuses an empty path, anything in service folders (reached directly, under src/dist
  // or through gitlink), links whose targets lie outside, and a path that runs through an existing
  // file.
  const std::vector<Case> cases = {
      {"index.html", ""},
      {"new/deep/page.html", ""},
      {"home.html", ""},
      {"", "укажите путь к файлу"},
      {".git/config", "служебные папки не трогаем"},
      {"node_modules/x/i.js", "служебные папки не трогаем"},
      {"src/dist/app.js", "служебные папки не трогаем"},
      {"gitlink/config", "служебные папки не трогаем"},  // a link into .git
      {"escape/new.txt", "путь вне проекта"},
      {"secret-link.txt", "путь вне проекта"},
      {"index.html/inner.txt", "на пути к файлу стоит файл, а не папка: index.html"},
      {"escape", "путь вне проекта"},
  };
  for (const Case& c : cases) {
    // With false the path is only checked; with true the missing parent folders are created, as
    // shown below.
    auto got = writable_in_project(root, c.path, false);
    EXPECT_EQ(got.ok() ? "" : got.error(), c.error) << c.path;
  }
  EXPECT_FALSE(fs::exists(root / "new")) << "checking alone creates nothing";
  auto made = writable_in_project(root, "new/deep/page.html", true);
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_TRUE(fs::is_directory(root / "new" / "deep"));
  // On success the result is the absolute path under root.
  EXPECT_EQ(made.value(), root / "new" / "deep" / "page.html");
  // An existing folder cannot be the target of a write.
  EXPECT_EQ(writable_in_project(root, "new", false).error(), "это папка, а не файл");
}

}  // namespace
}  // namespace zhost::agent
