/*
 * Tests the confinement checks for names and paths: valid_name trims and vets a single file name,
 * valid_rel normalises a project-relative path, inside_home and existing_inside_home keep a
 * project root within the home folder, is_inside compares paths by whole components,
 * resolve_existing combines these for an item in a project, and rel_under maps absolute paths back
 * to project-relative text. Every result is reduced to a Shown value, so one equality compares
 * both the success value and the failure text in each table of cases. TempHome supplies a
 * temporary home with an outside folder beside it, and the tests plant symlinks across that
 * boundary.
 */
#include "core/confine.h"

#include <gtest/gtest.h>

#include <variant>

#include "core/home.h"
#include "testing/temp_home.h"

namespace zr {
namespace {

namespace fs = std::filesystem;
using std::string_literals::operator""s;

// Either the value a check gives or its failure text.
struct Shown {
  // True when the check passed; text then holds the shown value, otherwise the failure message.
  bool ok;
  std::string text;
  // Defaulted equality lets EXPECT_EQ compare a result with an expected Shown in one step.
  bool operator==(const Shown&) const = default;
};
Shown ok(std::string value) { return {true, std::move(value)}; }
Shown no(std::string text) { return {false, std::move(text)}; }
template <class T>
Shown shown_of(const Result<T>& result, std::string (*show)(const T&)) {
  return result ? ok(show(result.value())) : no(result.error());
}
std::string same(const std::string& s) { return s; }
std::string as_text(const fs::path& p) { return p.string(); }

// gtest uses this overload to print a Shown in failure messages as "ok" or "fails" followed by the
// text.
void PrintTo(const Shown& o, std::ostream* os) { *os << (o.ok ? "ok " : "fails ") << o.text; }

TEST(ValidName, TrimsThenChecksInOrder) {
  // The cases fix the order of checks: trimming first, which also removes Unicode spaces such as
  // no-break, em, ideographic and line separator; then empty; then "." and ".."; then separators,
  // including backslash and NUL; then service names. Service names match case-sensitively:
  // Node_Modules passes while node_modules fails.
  const std::vector<std::pair<std::string, Shown>> cases = {
      {"  notes.md ", ok("notes.md")},
      {"\u00A0\u2003x y\u3000\t", ok("x y")},
      {"my file.txt", ok("my file.txt")},
      {".env", ok(".env")},
      {"Node_Modules", ok("Node_Modules")},
      {"\u200Bx", ok("\u200Bx")},  // a zero-width space is not white space
      {"a\x85", ok("a\x85")},      // a stray byte is not U+0085
      {"\xFF", ok("\xFF")},
      {"", no("введите имя")},
      {" \t\n\u2028 ", no("введите имя")},
      {".", no("так назвать нельзя")},
      {" .. ", no("так назвать нельзя")},
      {"a/b", no("имя не должно содержать путь")},
      {"a\\b", no("имя не должно содержать путь")},
      {"a\0b"s, no("имя не должно содержать путь")},
      {"../x", no("имя не должно содержать путь")},
      {"node_modules", no("это служебное имя")},
      {" .git ", no("это служебное имя")},
      {".DS_Store", no("это служебное имя")},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(shown_of(valid_name(name), same), expected) << name;
  }
}

TEST(ValidRel, NormalisesSeparatorsAndRefusesClimbing) {
  // Empty, "." and "./" all normalise to the empty path; "./" prefixes, doubled and trailing
  // slashes are dropped and backslashes become slashes, while "..." is an ordinary name. A leading
  // slash or backslash makes the path absolute, and any ".." component is refused, even one that
  // would stay inside, like src/../x.
  const std::vector<std::pair<std::string, Shown>> cases = {
      {"", ok("")},
      {".", ok("")},
      {"./", ok("")},
      {"./src//app/", ok("src/app")},
      {"src\\app", ok("src/app")},
      {"a/.../b", ok("a/.../b")},
      {"my dir/a b.txt", ok("my dir/a b.txt")},
      {"/etc", no("путь должен быть относительным")},
      {"\\etc", no("путь должен быть относительным")},
      {"src/../x", no("путь вне проекта")},
      {"..", no("путь вне проекта")},
      {"a\\..\\..\\b", no("путь вне проекта")},
  };
  for (const auto& [rel, expected] : cases) {
    EXPECT_EQ(shown_of(valid_rel(rel), same), expected) << rel;
  }
}

TEST(Confinement, ProjectFolderMustBeAFolderInsideHome) {
  testing::TempHome t;
  const fs::path site = t.folder("site");
  t.file("notes.txt");
  fs::create_directory_symlink(site, t.home() / "to-site");
  fs::create_directory_symlink(t.outside(), t.home() / "to-outside");
  fs::create_directory_symlink(site, t.outside() / "back-in");
  // A success yields the canonical folder: a trailing slash is dropped, links are followed and
  // site/../site collapses. A link from outside back into home passes because only the target
  // counts, while a link from home to outside fails. A file is refused as a root, a missing path
  // or the empty string gives the ENOENT system text, and an embedded NUL gives EINVAL.
  const std::vector<std::pair<std::string, Shown>> cases = {
      {t.home().string(), ok(t.home().string())},
      {t.home().string() + "/", ok(t.home().string())},
      {site.string(), ok(site.string())},
      {(t.home() / "to-site").string(), ok(site.string())},
      {(t.outside() / "back-in").string(), ok(site.string())},
      {(t.home() / "site/../site").string(), ok(site.string())},
      {t.outside().string(), no("только внутри домашней папки")},
      {(t.home() / "to-outside").string(), no("только внутри домашней папки")},
      {"/etc", no("только внутри домашней папки")},
      {(t.home() / "notes.txt").string(), no("корень проекта — не папка")},
      {(t.home() / "missing").string(), no(system_text(ENOENT))},
      {"", no(system_text(ENOENT))},
      {site.string() + "\0/../.."s, no(system_text(EINVAL))},
  };
  for (const auto& [root, expected] : cases) {
    EXPECT_EQ(shown_of(existing_inside_home(root), as_text), expected) << root;
  }
}

TEST(Confinement, HomeComesFromHomeThenUserProfile) {
  testing::TempHome t;
  const fs::path site = t.folder("site");
  // The home folder itself counts as inside home; the empty path does not.
  EXPECT_EQ(inside_home(site), site);
  EXPECT_EQ(inside_home(t.home()), t.home());
  EXPECT_EQ(inside_home(t.outside()), std::nullopt);
  EXPECT_EQ(inside_home(""), std::nullopt);

  ::unsetenv("HOME");
  // With HOME gone and no other home known, nothing is inside home, and existing_inside_home
  // reports ENOENT rather than an outside-home error.
  EXPECT_EQ(inside_home(site), std::nullopt);
  EXPECT_EQ(shown_of(existing_inside_home(site.string()), as_text), no(system_text(ENOENT)));

  ::setenv("USERPROFILE", t.home().c_str(), 1);
  // USERPROFILE is consulted when HOME is absent or unusable.
  EXPECT_EQ(inside_home(site), site);
  ::setenv("HOME", "/not/\xFF/valid", 1);  // not text: USERPROFILE decides
  EXPECT_EQ(inside_home(site), site);
}

TEST(Confinement, InsideComparesWholeComponents) {
  // "/Users/me2" shares a prefix with "/Users/me" but is not inside it, since a match must end at
  // a separator. A trailing slash on the folder is ignored, and "/" contains everything.
  const std::vector<std::tuple<std::string, std::string, bool>> cases = {
      {"/Users/me", "/Users/me", true},
      {"/Users/me/site", "/Users/me", true},
      {"/Users/me/site", "/Users/me/", true},
      {"/Users/me2", "/Users/me", false},
      {"/Users/me2/site", "/Users/me", false},
      {"/Users", "/Users/me", false},
      {"/", "/", true},
      {"/etc", "/", true},
  };
  for (const auto& [item, folder, inside] : cases) {
    EXPECT_EQ(is_inside(item, folder), inside) << item << " in " << folder;
  }
}

TEST(Confinement, ResolveExistingChecksInOrder) {
  testing::TempHome t;
  const fs::path proj = t.folder("proj");
  t.file("proj/src/a.txt");
  t.file("proj/node_modules/x/index.js");
  t.file("proj/my dir/a b.txt");
  t.file("secret.txt");
  // Links in the fixture: link-out leads to the outside folder, link-in and file-out stay in home,
  // back-in leads from outside into the project, and deps and lib.js reach into node_modules under
  // other names.
  fs::create_directory_symlink(t.outside(), proj / "link-out");
  fs::create_directory_symlink(proj / "src", proj / "link-in");
  fs::create_symlink(t.home() / "secret.txt", proj / "file-out");
  fs::create_symlink(proj / "src/a.txt", t.outside() / "back-in");
  fs::create_directory_symlink(proj / "node_modules/x", proj / "deps");
  fs::create_symlink(proj / "node_modules/x/index.js", proj / "lib.js");

  struct Case {
    std::string rel;
    Shown item;
    std::string entry;  // the entry acted on, when it differs from the item
  };
  // Builds the expected success text for a path under the project.
  const auto in = [&](const std::string& rel) { return ok((proj / rel).string()); };
  // item is the resolved target and entry the path acted on. Only a link in the last component
  // keeps its own entry (link-in resolves to src but acts on the link), while a link earlier in
  // the path is resolved away. Empty and dot forms name the root and are refused. Service folders
  // are refused even when the tail is missing or they are reached through a link, a NUL byte reads
  // as a missing file, and a path whose folder lies outside is refused even if its link leads back
  // in.
  const std::vector<Case> cases = {
      {"src/a.txt", in("src/a.txt"), ""},
      {"./src//a.txt", in("src/a.txt"), ""},
      {"src\\a.txt", in("src/a.txt"), ""},
      {"my dir/a b.txt", in("my dir/a b.txt"), ""},
      {"link-in", in("src"), (proj / "link-in").string()},
      {"link-in/a.txt", in("src/a.txt"), ""},
      {"", no("корень проекта так менять нельзя"), ""},
      {".", no("корень проекта так менять нельзя"), ""},
      {"./", no("корень проекта так менять нельзя"), ""},
      {"/etc", no("путь должен быть относительным"), ""},
      {"src/../../secret.txt", no("путь вне проекта"), ""},
      {"node_modules/x", no("служебные папки не трогаем"), ""},
      {"src\\.git\\missing", no("служебные папки не трогаем"), ""},
      // Links named otherwise that lead into a service folder.
      {"deps", no("служебные папки не трогаем"), ""},
      {"deps/index.js", no("служебные папки не трогаем"), ""},
      {"lib.js", no("служебные папки не трогаем"), ""},
      {"missing", no("нет такого файла"), ""},
      {"src/a.txt\0.bak"s, no("нет такого файла"), ""},
      {"link-out", no("путь вне проекта"), ""},
      {"file-out", no("путь вне проекта"), ""},
      // The link leads back into the project, but the folder holding it is outside.
      {"link-out/back-in", no("путь вне проекта"), ""},
  };
  for (const auto& c : cases) {
    const auto resolved = resolve_existing(proj.string(), c.rel);
    EXPECT_EQ(shown_of<Resolved>(resolved, [](const Resolved& r) { return r.item.string(); }),
              c.item)
        << c.rel;
    if (resolved) {
      // Each success reports the canonical project root.
      EXPECT_EQ(resolved.value().root, proj);
      // An empty entry in the table means the entry is the item itself.
      EXPECT_EQ(resolved.value().entry.string(), c.entry.empty() ? c.item.text : c.entry) << c.rel;
    }
  }
  // The root must itself lie inside home; that is checked before the relative path.
  EXPECT_EQ(shown_of<Resolved>(resolve_existing(t.outside().string(), "x"),
                               [](const Resolved& r) { return r.item.string(); }),
            no("только внутри домашней папки"));
}

TEST(Confinement, RelUnderDropsServiceFoldersAndOtherPlaces) {
  const fs::path root = "/Users/me/site";
  // The root, with or without a trailing slash, maps to the empty path. Service names are dropped
  // at any depth but match case-sensitively. An invalid byte becomes U+FFFD, and a sibling folder
  // sharing the root's prefix, or the root's parent, gives nullopt.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"/Users/me/site", ""},
      {"/Users/me/site/", ""},
      {"/Users/me/site/src/app.tsx", "src/app.tsx"},
      {"/Users/me/site/Node_Modules/a", "Node_Modules/a"},
      {"/Users/me/site/bad\xFFname", "bad\uFFFDname"},
      {"/Users/me/site/.git", std::nullopt},
      {"/Users/me/site/.git/objects/ab", std::nullopt},
      {"/Users/me/site/a/b/node_modules/c", std::nullopt},
      {"/Users/me/site/.DS_Store", std::nullopt},
      {"/Users/me/site2/a", std::nullopt},
      {"/Users/me", std::nullopt},
  };
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(rel_under(root, path), expected) << path;
  }
}

}  // namespace
}  // namespace zr
