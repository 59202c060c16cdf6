// Reading outside the project: only inside a folder the user allowed, judged after links are
// followed; the disk or the whole home folder is never offered.
#include "agent/outside_reads.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "agent_fixture.h"

namespace zhost::agent {
namespace {

using testing::TempDir;
using testing::write_file;

TEST(OutsideReads, OnlyAllowedFoldersAfterLinksAreFollowed) {
  TempDir tmp;
  const fs::path home = tmp.path() / "home";
  const fs::path site = home / "Zezodo" / "site";
  const fs::path docs = home / "docs";
  const fs::path priv = home / "private";
  write_file(site / "index.html", "<h1>site</h1>");
  write_file(docs / "brief.txt", "бриф");
  write_file(priv / "key.txt", "секрет");
  write_file(home / "notes.txt", "заметки");
  fs::create_directory_symlink(priv, docs / "out");
  fs::create_directory_symlink(site, docs / "proj");
  const char* old_home = std::getenv("HOME");
  const std::string saved = old_home ? old_home : "";
  ::setenv("HOME", home.c_str(), 1);

  struct Case {
    std::string path;
    enum { project, allowed, ask, refused } is;
    fs::path folder = {};  // the allowed folder, or the one the card offers
    fs::path item = {};
  };
  const std::vector<Case> cases = {
      {"index.html", Case::project},
      {(site / "index.html").string(), Case::project},
      {(docs / "brief.txt").string(), Case::allowed, docs, docs / "brief.txt"},
      {docs.string(), Case::allowed, docs, docs},
      {(docs / "proj" / "index.html").string(), Case::allowed, site, site / "index.html"},
      // Out of the allowed folder by "..", or by a link in it: asked for, never read at once.
      {(docs / ".." / "private" / "key.txt").string(), Case::ask, priv, priv / "key.txt"},
      {(docs / "out" / "key.txt").string(), Case::ask, priv, priv / "key.txt"},
      {(docs / "missing.txt").string(), Case::refused},
      {home.string(), Case::refused},
      {(home / "notes.txt").string(), Case::refused},
      {"/", Case::refused},
  };
  for (const Case& c : cases) {
    auto place = outside_place(site, {docs.string()}, c.path);
    if (c.is == Case::project) {
      EXPECT_FALSE(place) << c.path;
      continue;
    }
    ASSERT_TRUE(place) << c.path;
    if (c.is == Case::refused) {
      EXPECT_FALSE(place->ok()) << c.path;
      EXPECT_EQ(place->error().rfind("путь вне проекта", 0), 0u) << c.path;
      continue;
    }
    ASSERT_TRUE(place->ok()) << c.path << ": " << place->error();
    EXPECT_EQ(place->value().allowed, c.is == Case::allowed) << c.path;
    EXPECT_EQ(place->value().folder, c.folder) << c.path;
    EXPECT_EQ(place->value().item, c.item) << c.path;
  }
  // Nothing allowed: the folder is offered, not read.
  auto place = outside_place(site, {}, (docs / "brief.txt").string());
  ASSERT_TRUE(place && place->ok());
  EXPECT_FALSE(place->value().allowed);

  if (old_home) ::setenv("HOME", saved.c_str(), 1);
  else ::unsetenv("HOME");
}

}  // namespace
}  // namespace zhost::agent
