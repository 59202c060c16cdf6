// The host's additions to the application's confinement: listing the project folder and saving
// files that may be new.
#include "workspace/confine.h"

#include <gtest/gtest.h>

#include "testing/temp_home.h"

namespace zhost {
namespace {

namespace fs = std::filesystem;
using zr::testing::TempHome;

// Each test gets a project at home/Zezodo/site holding a real file and a file inside a service
// folder, plus a folder link leading outside home and a file link to index.html.
class Project : public ::testing::Test {
 protected:
  TempHome home;
  fs::path root = home.home() / "Zezodo" / "site";
  void SetUp() override {
    zr::testing::write_file(root / "index.html", "<h1>hi</h1>");
    zr::testing::write_file(root / "node_modules" / "x" / "a.js", "");
    zr::testing::write_file(home.outside() / "secret.txt", "s");
    fs::create_directory_symlink(home.outside(), root / "escape");
    fs::create_symlink(root / "index.html", root / "link.html");
  }
};

TEST_F(Project, ResolvesOnlyItemsInsideTheProject) {
  struct Case {
    std::string rel;
    bool allow_root;
    std::string error;
  } cases[] = {
      {"index.html", false, ""},
      {"link.html", false, ""},
      {"", true, ""},
      {"", false, "корень проекта так менять нельзя"},
      {"missing.txt", false, "нет такого файла"},
      {"node_modules/x/a.js", false, "служебные папки не трогаем"},
      {"escape/secret.txt", false, "путь вне проекта"},
      {"../../outside/secret.txt", false, "путь вне проекта"},
      {"/etc/passwd", false, "путь должен быть относительным"},
  };
  // A case with no error must resolve to a path inside the project's canonical root; any other
  // case must give exactly the listed error text.
  for (const auto& c : cases) {
    // The empty relative path names the root itself and is allowed only when allow_root is true.
    // Links resolve to their targets, so escape/secret.txt is refused as outside the project.
    auto result = resolve_in_project(root, c.rel, c.allow_root);
    if (c.error.empty()) {
      ASSERT_TRUE(result.ok()) << c.rel << ": " << result.error();
      EXPECT_TRUE(is_inside(result.value(), fs::canonical(root))) << c.rel;
    } else {
      EXPECT_EQ(result.error(), c.error) << c.rel;
    }
  }
}

TEST_F(Project, WritesOnlyInsideTheProject) {
  struct Case {
    std::string rel, error;
  } cases[] = {
      {"new.txt", ""},
      {"link.html", ""},
      {"escape/secret.txt", "путь вне проекта"},
      {"no/such/folder/a.txt", "нет такой папки"},
      {"dist/app.js", "служебные папки не трогаем"},
      {"", "корень проекта так менять нельзя"},
  };
  for (const auto& c : cases) {
    // A file that does not exist yet may be written as long as its folder exists; dist is refused
    // as a service folder, like node_modules.
    auto result = resolve_for_write(root, c.rel);
    if (c.error.empty()) {
      ASSERT_TRUE(result.ok()) << c.rel << ": " << result.error();
    } else {
      EXPECT_EQ(result.error(), c.error) << c.rel;
    }
  }
  // A link is written through to its target inside the project.
  EXPECT_EQ(resolve_for_write(root, "link.html").value(), fs::canonical(root / "index.html"));
}

// A project folder outside home is refused by both functions with the same message, even though
// the item in it exists.
TEST_F(Project, RefusesAProjectOutsideHome) {
  zr::testing::write_file(home.outside() / "site" / "index.html", "x");
  EXPECT_EQ(resolve_in_project(home.outside() / "site", "", true).error(),
            "только внутри домашней папки");
  EXPECT_EQ(resolve_for_write(home.outside() / "site", "index.html").error(),
            "только внутри домашней папки");
}

}  // namespace
}  // namespace zhost
