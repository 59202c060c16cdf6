/*
 * Tests moving items into the freedesktop home Trash. home_trash_dir follows XDG_DATA_HOME or
 * falls back to .local/share/Trash under home, and move_to_home_trash puts each item into files/
 * with a matching .trashinfo in info/. The cases cover clashing names, links, folders, copying
 * across file systems, failures that leave no info file, and names cut to fit the file-name limit.
 */
#include "core/freedesktop_trash.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>

#include "core/home.h"
#include "core/utf8.h"
#include "testing/temp_home.h"

namespace zr {
namespace {

namespace fs = std::filesystem;

// Reads a whole file into a string; an unopened file gives an empty string.
std::string slurp(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(FreedesktopTrash, MovesEntriesWithTheirInfoFiles) {
  testing::TempHome t;
  ::unsetenv("XDG_DATA_HOME");
  // With XDG_DATA_HOME unset, the Trash sits under the home's .local/share.
  const fs::path trash = t.home() / ".local/share/Trash";
  EXPECT_EQ(home_trash_dir(), trash);

  const fs::path file = t.file("site/мой файл.txt", "text");
  const fs::path folder = t.folder("site/src");
  t.file("site/src/a.js", "a");
  fs::create_directory_symlink(folder, t.home() / "site/link");
  t.file("other/мой файл.txt", "second");

  // The last item shares the first one's name, and the link is moved, not followed; after each
  // move nothing, not even a dangling link, is left at the old path.
  for (const auto& item : {file, folder, t.home() / "site/link", t.home() / "other/мой файл.txt"}) {
    ASSERT_TRUE(move_to_home_trash(item)) << item;
    EXPECT_FALSE(fs::exists(fs::symlink_status(item))) << item;
  }
  EXPECT_EQ(slurp(trash / "files/мой файл.txt"), "text");
  EXPECT_EQ(slurp(trash / "files/мой файл.txt.2"), "second");  // the first keeps its name
  EXPECT_EQ(slurp(trash / "files/src/a.js"), "a");
  EXPECT_TRUE(fs::is_symlink(trash / "files/link"));  // the link, not the folder it led to

  // The info file holds the header, the original absolute path with the space and each non-ASCII
  // byte percent-encoded, and a date to the second with no zone.
  const std::string info = slurp(trash / "info/мой файл.txt.trashinfo");
  const std::regex form(
      "\\[Trash Info\\]\nPath=(.*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(info, m, form)) << info;
  EXPECT_EQ(m[1].str(),
            t.home().string() + "/site/%D0%BC%D0%BE%D0%B9%20%D1%84%D0%B0%D0%B9%D0%BB.txt");
  EXPECT_TRUE(fs::exists(trash / "info/мой файл.txt.2.trashinfo"));
  EXPECT_TRUE(fs::exists(trash / "info/src.trashinfo"));
  struct stat st;
  // The files folder is created with mode 0700, readable by its owner only.
  ASSERT_EQ(::stat((trash / "files").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(FreedesktopTrash, FollowsXdgDataHomeAndCopiesAcrossFileSystems) {
  testing::TempHome t;
  ::setenv("XDG_DATA_HOME", (t.home() / "data").c_str(), 1);
  EXPECT_EQ(home_trash_dir(), t.home() / "data/Trash");
  // A folder on another file system than the Trash is copied, then deleted.
  struct stat shm, home;
  // rename cannot cross file systems, so the copy path can only be exercised when /dev/shm is on a
  // different device from the temporary home.
  if (::stat("/dev/shm", &shm) != 0 || ::stat(t.home().c_str(), &home) != 0 ||
      shm.st_dev == home.st_dev) {
    GTEST_SKIP() << "needs /dev/shm on a file system of its own";
  }
  // The process id keeps the item's name from clashing between runs.
  const fs::path item = fs::path("/dev/shm") / ("zr-trash-" + std::to_string(::getpid()));
  fs::create_directories(item / "deep");
  std::ofstream(item / "deep/f.txt") << "kept";
  // The copy must keep this as a link, not copy the contents of the file it points to.
  fs::create_symlink("/etc/hostname", item / "deep/link");
  ASSERT_TRUE(move_to_home_trash(item));
  EXPECT_FALSE(fs::exists(item));
  const fs::path moved = t.home() / "data/Trash/files" / item.filename();
  EXPECT_EQ(slurp(moved / "deep/f.txt"), "kept");
  EXPECT_TRUE(fs::is_symlink(moved / "deep/link"));
  ::unsetenv("XDG_DATA_HOME");
}

TEST(FreedesktopTrash, FailsWithoutLeavingAnInfoFile) {
  testing::TempHome t;
  ::unsetenv("XDG_DATA_HOME");
  // A missing item fails with the ENOENT system text.
  const auto missing = move_to_home_trash(t.home() / "missing");
  EXPECT_EQ(missing.error(), system_text(ENOENT));
  // A folder cannot go into a Trash inside itself.
  t.folder(".local/share");
  // The Trash lies inside .local, so moving .local there would put a folder inside itself: the
  // move fails with EINVAL.
  const auto self = move_to_home_trash(t.home() / ".local");
  EXPECT_EQ(self.error(), system_text(EINVAL));
  // The info folder exists but is empty: the Trash folders are made before the move fails, yet no
  // info file survives the failure.
  EXPECT_TRUE(fs::is_empty(t.home() / ".local/share/Trash/info"));
}

TEST(FreedesktopTrash, LongNamesAreCutOnALetterBoundary) {
  testing::TempHome t;
  ::unsetenv("XDG_DATA_HOME");
  std::string name;
  while (name.size() < 250) name += "я";  // 2 bytes each: 250 bytes
  // Two items with the same 250-byte name: with .trashinfo appended the name would pass 255 bytes,
  // so it must be shortened, and the second item still needs a distinct name.
  t.file("a/" + name);
  t.file("b/" + name);
  ASSERT_TRUE(move_to_home_trash(t.home() / "a" / name));
  ASSERT_TRUE(move_to_home_trash(t.home() / "b" / name));
  std::vector<std::string> infos;
  for (const auto& e : fs::directory_iterator(t.home() / ".local/share/Trash/info")) {
    const std::string n = e.path().filename().string();
    EXPECT_LE(n.size(), 255u);
    // Cutting between the two bytes of a letter would leave invalid UTF-8.
    EXPECT_TRUE(is_valid_utf8(n)) << n;
    infos.push_back(n);
  }
  EXPECT_EQ(infos.size(), 2u);
}

}  // namespace
}  // namespace zr
