/*
 * Tests the project file operations fs_create, fs_rename and fs_trash. Each takes the platform, a
 * project root and relative paths, runs them through the confinement checks, then acts; on success
 * it returns the relative path as text, otherwise an error text. BinPlatform records every trash
 * call and can refuse, so the tests can see what was trashed and when outright deletion took over.
 * Project builds a fixture project inside a temporary home, with links leading in, out and
 * nowhere.
 */
#include "core/fsops.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/home.h"
#include "testing/recording_platform.h"
#include "testing/temp_home.h"

namespace zr {
namespace {

namespace fs = std::filesystem;

// A Trash that moves items into a folder of its own, or refuses as told.
class BinPlatform : public testing::RecordingPlatform {
 public:
  // The bin is created up front so renames into it succeed.
  explicit BinPlatform(fs::path bin) : bin_(std::move(bin)) { fs::create_directories(bin_); }
  Status trash(const fs::path& item) override {
    // Every call is recorded, refused or not.
    trashed.push_back(item);
    if (refuse_with) {
      // With remove_first the item is already gone when fs_trash falls back to deleting it, so the
      // deletion fails too.
      if (remove_first) fs::remove_all(item);
      return fail(*refuse_with);
    }
    // Items are numbered by call count, so same-named items do not collide in the bin.
    fs::rename(item, bin_ / (std::to_string(trashed.size()) + "-" + item.filename().string()));
    return {};
  }
  std::vector<fs::path> trashed;
  std::optional<std::string> refuse_with;
  bool remove_first = false;  // the item vanishes before the fallback deletion runs

 private:
  fs::path bin_;
};

struct Project {
  testing::TempHome t;
  // Declared after t, so the home exists before root and platform are built from it.
  fs::path root = t.folder("proj");
  BinPlatform platform{t.home() / ".bin"};
  Project() {
    t.file("proj/src/a.txt");
    t.file("proj/src/ui/.keep");
    t.file("proj/notes.md");
    t.file("proj/node_modules/x/index.js");
    t.file("secret.txt", "keep me");
    t.folder("proj/lib");
    // link-out leads out of home, link-in to src, secret-link to a file in home but outside the
    // project, and dangling to a path that does not exist.
    fs::create_directory_symlink(t.outside(), root / "link-out");
    fs::create_directory_symlink(root / "src", root / "link-in");
    fs::create_symlink(t.home() / "secret.txt", root / "secret-link");
    fs::create_symlink("/nonexistent/target", root / "dangling");
  }
  std::string r() const { return root.string(); }
};

// Success texts start with "= " so they cannot be confused with error texts in the tables.
std::string text_of(const Result<std::string>& r) { return r ? "= " + r.value() : r.error(); }
std::string text_of(const Status& s) { return s ? "ok" : s.error(); }

TEST(FsCreate, CreatesExclusivelyAndReportsThePathAsPassed) {
  Project p;
  struct Case {
    std::string root, dir, name;
    bool folder;
    std::string expected;
  };
  const std::string r = p.r();
  // The returned path is dir as passed, with backslashes turned to slashes, then a slash and the
  // trimmed name, so "./src//" gives "./src///b.ts". Only the new name is checked for service
  // names, so creating in node_modules works. A taken name fails the same way whether file or
  // folder, a dir naming a file gives ENOTDIR, and the name is checked before the root, so a blank
  // name under a missing root reports the name.
  const std::vector<Case> cases = {
      {r, "", "  notes2.md ", false, "= notes2.md"},
      {r, "src\\ui", "a.ts", false, "= src/ui/a.ts"},
      {r, "./src//", "b.ts", false, "= ./src///b.ts"},
      {r, "src", "lib", true, "= src/lib"},
      {r, "node_modules", "y", false, "= node_modules/y"},  // only the new name is tested
      {r, "", "notes.md", true, "уже есть файл с таким именем"},
      {r, "", "lib", false, "уже есть файл с таким именем"},
      {r, "missing", "a", false, "нет такой папки"},
      {r, "notes.md", "a", false, system_text(ENOTDIR)},
      {r, "link-out", "planted", false, "путь вне проекта"},
      {r, "src/../..", "planted", false, "путь вне проекта"},
      {r, "/tmp", "planted", false, "путь должен быть относительным"},
      {r, "", "node_modules", true, "это служебное имя"},
      {r, "", "a/b", false, "имя не должно содержать путь"},
      {"/nonexistent", "", " ", false, "введите имя"},
      {p.t.outside().string(), "", "planted", false, "только внутри домашней папки"},
      // The link's target does not exist: creating through it must not make it.
      {r, "", "dangling", false, system_text(EEXIST)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_of(fs_create(p.platform, c.root, c.dir, c.name, c.folder)), c.expected)
        << c.dir << " | " << c.name;
  }
  // Created files are empty.
  EXPECT_TRUE(fs::is_regular_file(p.root / "notes2.md"));
  EXPECT_EQ(fs::file_size(p.root / "notes2.md"), 0u);
  EXPECT_TRUE(fs::is_regular_file(p.root / "src/ui/a.ts"));
  EXPECT_TRUE(fs::is_directory(p.root / "src/lib"));
  EXPECT_TRUE(fs::is_regular_file(p.root / "node_modules/y"));
  // Nothing was planted outside, whether through link-out or through "..".
  EXPECT_TRUE(fs::is_empty(p.t.outside()));
  // Creation is exclusive and does not follow the dangling link, so its target is never made.
  EXPECT_FALSE(fs::exists("/nonexistent/target"));
}

TEST(FsCreate, AppliesTheCreationMask) {
  Project p;
  // With umask 027 a new file gets 0666 minus 027, that is 0640, and a folder 0777 minus 027, that
  // is 0750.
  const mode_t old = ::umask(027);
  ASSERT_TRUE(fs_create(p.platform, p.r(), "", "f", false));
  ASSERT_TRUE(fs_create(p.platform, p.r(), "", "d", true));
  ::umask(old);
  struct stat f, d;
  ASSERT_EQ(::stat((p.root / "f").c_str(), &f), 0);
  ASSERT_EQ(::stat((p.root / "d").c_str(), &d), 0);
  EXPECT_EQ(f.st_mode & 0777, 0640u);
  EXPECT_EQ(d.st_mode & 0777, 0750u);
}

TEST(FsRename, RenamesInPlaceAndRefusesWhatIsInTheWay) {
  Project p;
  const std::string r = p.r();
  p.t.file("proj/src/taken.txt", "taken");
  p.t.file("proj/Readme.md");
  // hard.md is a second hard link to the same file as notes.md, so it is a separate entry that
  // renaming notes.md onto it must not overwrite.
  ASSERT_EQ(::link((p.root / "notes.md").c_str(), (p.root / "hard.md").c_str()), 0);
  struct Case {
    std::string rel, name;
    bool overwrite;
    std::string expected;
  };
  // A rename onto its own name succeeds with no change, and a case-only rename like Readme.md to
  // README.md is allowed. Without overwrite, any existing entry blocks the rename, even a hard
  // link to the same file or a dangling link. The new name must pass valid_name.
  const std::vector<Case> cases = {
      {"src/a.txt", " b.txt ", false, "= src/b.txt"},
      {"src\\b.txt", "c.txt", false, "= src/c.txt"},
      {"src/c.txt", "c.txt", false, "= src/c.txt"},  // the same item
      {"Readme.md", "README.md", false, "= README.md"},
      {"src/c.txt", "taken.txt", false, "уже есть файл с таким именем"},
      {"notes.md", "hard.md", false, "уже есть файл с таким именем"},  // another link, not itself
      {"notes.md", "dangling", false, "уже есть файл с таким именем"},
      {"", "x", false, "корень проекта так менять нельзя"},
      {".", "x", false, "корень проекта так менять нельзя"},
      {"node_modules/x", "y", false, "служебные папки не трогаем"},
      {"src/c.txt", "../c.txt", false, "имя не должно содержать путь"},
      {"src/c.txt", ".git", false, "это служебное имя"},
      {"link-out", "x", false, "путь вне проекта"},
      {"missing", "x", false, "нет такого файла"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_of(fs_rename(p.platform, r, c.rel, c.name, c.overwrite)), c.expected)
        << c.rel << " -> " << c.name;
  }
  EXPECT_TRUE(fs::exists(p.root / "src/c.txt"));
  EXPECT_TRUE(fs::exists(p.root / "README.md"));
  // None of the refused renames sent anything to the trash.
  EXPECT_TRUE(p.platform.trashed.empty());

  // With overwrite, the existing target is trashed first and the source then takes its name.
  ASSERT_EQ(text_of(fs_rename(p.platform, r, "src/c.txt", "taken.txt", true)), "= src/taken.txt");
  EXPECT_EQ(p.platform.trashed, std::vector<fs::path>{p.root / "src/taken.txt"});
  EXPECT_FALSE(fs::exists(p.root / "src/c.txt"));
}

TEST(FsRename, ActsOnLinksNeverOnWhatTheyPointTo) {
  Project p;
  const std::string r = p.r();
  // Renaming a link renames the link.
  ASSERT_EQ(text_of(fs_rename(p.platform, r, "link-in", "src-link", false)), "= src-link");
  // The link itself moved; src is still a real folder.
  EXPECT_TRUE(fs::is_symlink(p.root / "src-link"));
  EXPECT_TRUE(fs::is_directory(p.root / "src") && !fs::is_symlink(p.root / "src"));

  // Overwriting a link that leads out of the home folder removes the link, not its target.
  fs::create_symlink(p.t.outside() / "victim.txt", p.root / "victim");
  // victim leads out of home; overwriting it must trash the link and leave victim.txt alone.
  std::ofstream(p.t.outside() / "victim.txt") << "outside";
  ASSERT_EQ(text_of(fs_rename(p.platform, r, "notes.md", "victim", true)), "= victim");
  // Moves notes.md back so it can overwrite secret-link next.
  ASSERT_EQ(text_of(fs_rename(p.platform, r, "victim", "notes.md", false)), "= notes.md");
  ASSERT_EQ(text_of(fs_rename(p.platform, r, "notes.md", "secret-link", true)), "= secret-link");
  // Only the two links were trashed, in that order.
  EXPECT_EQ(p.platform.trashed, (std::vector<fs::path>{p.root / "victim", p.root / "secret-link"}));
  EXPECT_TRUE(fs::exists(p.t.outside() / "victim.txt"));
  EXPECT_TRUE(fs::exists(p.t.home() / "secret.txt"));
  // secret-link is now the regular file moved onto it, no longer a link.
  EXPECT_TRUE(fs::is_regular_file(p.root / "secret-link") &&
              !fs::is_symlink(p.root / "secret-link"));
}

TEST(FsTrash, TrashesTheEntryOrDeletesItWhenTheTrashRefuses) {
  Project p;
  const std::string r = p.r();
  // Each of these is refused before the trash is asked; "secret-link/.." fails on its ".."
  // component.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"", "корень проекта так менять нельзя"},       {".", "корень проекта так менять нельзя"},
      {"node_modules", "служебные папки не трогаем"}, {"link-out", "путь вне проекта"},
      {"secret-link/..", "путь вне проекта"},         {"missing", "нет такого файла"},
  };
  for (const auto& [rel, text] : refused) {
    EXPECT_EQ(text_of(fs_trash(p.platform, r, rel)), text) << rel;
  }
  EXPECT_TRUE(p.platform.trashed.empty());

  // Trashing link-in trashes the link only; src keeps its contents.
  ASSERT_EQ(text_of(fs_trash(p.platform, r, "link-in")), "ok");
  EXPECT_EQ(p.platform.trashed, std::vector<fs::path>{p.root / "link-in"});
  EXPECT_TRUE(fs::exists(p.root / "src/a.txt"));

  ASSERT_EQ(text_of(fs_trash(p.platform, r, "src/a.txt")), "ok");
  EXPECT_FALSE(fs::exists(p.root / "src/a.txt"));

  // When the trash refuses, the entry is deleted outright and the call still succeeds.
  p.platform.refuse_with = "корзина недоступна";
  ASSERT_EQ(text_of(fs_trash(p.platform, r, "src")), "ok");  // deleted for good, folder and all
  EXPECT_FALSE(fs::exists(p.root / "src"));

  // When deletion fails as well, both reasons are joined, the trash's first.
  p.platform.remove_first = true;
  EXPECT_EQ(text_of(fs_trash(p.platform, r, "lib")),
            "корзина: корзина недоступна; удаление: " + system_text(ENOENT));
}

TEST(FsRename, FailedOverwriteLeavesTheSourceUntouched) {
  Project p;
  p.t.file("proj/b.txt");
  p.platform.refuse_with = "нет корзины";
  p.platform.remove_first = true;
  // The target could not be cleared, so the rename is abandoned and the source stays put.
  EXPECT_EQ(text_of(fs_rename(p.platform, p.r(), "notes.md", "b.txt", true)),
            "корзина: нет корзины; удаление: " + system_text(ENOENT));
  EXPECT_TRUE(fs::exists(p.root / "notes.md"));
}

}  // namespace
}  // namespace zr
