#include "publish/site_files.h"

#include <gtest/gtest.h>

#include "testing/temp_home.h"

namespace zhost::publish {
namespace {

using zr::testing::TempHome;

TEST(SiteFiles, TheSiteWithoutServiceFoldersExportsOrKeys) {
  TempHome home;
  const auto root = home.home() / "p";
  for (const char* f :
       {"index.html", "css/a.css", "img/b.png", ".env", ".env.local", "css/.env",
        "node_modules/x/i.js", ".git/HEAD", "exports/снимок 2025-01-01 10-00-00.png",
        "p 2025-01-01 10-00-00.pdf", "p 2025-01-01 10-00-00 (2).pdf", "docs/manual.pdf",
        "dist/index.html", "sub/exports/keep.txt"})
    zr::testing::write_file(root / f, "x");
  auto files = site_files(root, true);
  ASSERT_TRUE(files.ok()) << files.error();
  EXPECT_EQ(files.value(), (std::vector<std::string>{"css", "css/a.css", "docs", "docs/manual.pdf",
                                                     "img", "img/b.png", "index.html", "sub",
                                                     "sub/exports", "sub/exports/keep.txt"}));
  // A build's own folder may hold a folder named "exports"; only the project's is the preview's.
  zr::testing::write_file(root / "dist" / "exports" / "a.html", "x");
  auto built = site_files(root / "dist", false);
  ASSERT_TRUE(built.ok()) << built.error();
  EXPECT_EQ(built.value(), (std::vector<std::string>{"exports", "exports/a.html", "index.html"}));
}

TEST(SiteFiles, NoIndexNothingToShow) {
  TempHome home;
  zr::testing::write_file(home.home() / "p" / "a.html", "x");
  auto files = site_files(home.home() / "p", true);
  ASSERT_FALSE(files.ok());
  EXPECT_NE(files.error().find("index.html"), std::string::npos);
}

TEST(SiteFiles, BuildScriptAndOutputFolder) {
  TempHome home;
  const auto root = home.home() / "p";
  zr::testing::write_file(root / "package.json",
                          R"({"scripts":{"build":"vite build","start":"node s.js"}})");
  EXPECT_TRUE(has_build_script(root));
  EXPECT_TRUE(has_server_part(root));
  EXPECT_FALSE(build_output(root).ok());
  zr::testing::write_file(root / "out" / "index.html", "x");
  zr::testing::write_file(root / "build" / "index.html", "x");
  EXPECT_EQ(build_output(root).value().filename(), "build");
  zr::testing::write_file(root / "package.json", R"({"scripts":{"dev":"vite"}})");
  EXPECT_FALSE(has_build_script(root));
}

}  // namespace
}  // namespace zhost::publish
