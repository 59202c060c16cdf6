/*
 * Tests the functions that decide what gets published from a project folder. site_files lists a
 * static site's files; the build helpers read package.json scripts and look for a built index;
 * project_kind chooses between site and app; app_files lists an application's sources. Results are
 * sorted relative paths with each folder before its contents, and a missing index.html or
 * package.json is an error that names the file.
 */
#include "publish/site_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/temp_home.h"

namespace zhost::publish {
namespace {

namespace fs = std::filesystem;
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
  // With true, the top-level exports folder, the timestamped .pdf files, the .env files at any
  // depth, node_modules, .git and dist all stay out of the list, while the nested sub/exports
  // stays in.
  auto files = site_files(root, true);
  ASSERT_TRUE(files.ok()) << files.error();
  EXPECT_EQ(files.value(), (std::vector<std::string>{"css", "css/a.css", "docs", "docs/manual.pdf",
                                                     "img", "img/b.png", "index.html", "sub",
                                                     "sub/exports", "sub/exports/keep.txt"}));
  // A build's own folder may hold a folder named "exports"; only the project's is the preview's.
  zr::testing::write_file(root / "dist" / "exports" / "a.html", "x");
  // The flag is false here, and the nested exports/a.html appears in the list.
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
  EXPECT_TRUE(has_start_script(root));
  // A build script alone is not enough, because build_output needs a folder holding index.html;
  // with both out and build present, build is the one returned.
  EXPECT_FALSE(build_output(root).ok());
  zr::testing::write_file(root / "out" / "index.html", "x");
  zr::testing::write_file(root / "build" / "index.html", "x");
  EXPECT_EQ(build_output(root).value().filename(), "build");
  // Only a "build" entry counts, so a package.json with just "dev" makes has_build_script false.
  zr::testing::write_file(root / "package.json", R"({"scripts":{"dev":"vite"}})");
  EXPECT_FALSE(has_build_script(root));
}

TEST(ProjectKind, AServerToRunIsAnApplicationStaticFilesASite) {
  TempHome home;
  const auto root = home.home() / "p";
  // The table traces the rule. A non-empty start script, or next or nuxt among the dependencies,
  // makes an app, except that a Next project with out/index.html is a site. An empty start script,
  // next only in devDependencies, or invalid JSON leaves a site, and out/ without index.html does
  // not turn a Next project into a site.
  struct Case {
    const char* package;  // nullptr: no package.json
    std::vector<const char*> files;
    ProjectKind kind;
  } cases[] = {
      {nullptr, {"index.html"}, ProjectKind::site},
      {R"({"scripts":{"build":"vite build"}})", {"dist/index.html"}, ProjectKind::site},
      {R"({"scripts":{"build":"vite build"}})", {}, ProjectKind::site},
      {R"({"scripts":{"start":"node server.js"}})", {}, ProjectKind::app},
      {R"({"scripts":{"build":"vite build","start":"vite preview"}})",
       {"dist/index.html"},
       ProjectKind::app},
      {R"({"scripts":{"start":""}})", {}, ProjectKind::site},
      {R"({"dependencies":{"next":"14.2.0"},"scripts":{"build":"next build"}})",
       {},
       ProjectKind::app},
      {R"({"dependencies":{"nuxt":"3.0.0"}})", {}, ProjectKind::app},
      // A Next.js project exported to static files is a site.
      {R"({"dependencies":{"next":"14.2.0"},"scripts":{"build":"next build"}})",
       {"out/index.html"},
       ProjectKind::site},
      {R"({"dependencies":{"next":"14.2.0"}})", {"out/about.html"}, ProjectKind::app},
      {R"({"devDependencies":{"next":"14.2.0"}})", {}, ProjectKind::site},
      {"not json", {}, ProjectKind::site},
  };
  for (const auto& c : cases) {
    fs::remove_all(root);
    fs::create_directories(root);
    if (c.package) zr::testing::write_file(root / "package.json", c.package);
    for (const char* f : c.files) zr::testing::write_file(root / f, "x");
    EXPECT_EQ(project_kind(root), c.kind) << (c.package ? c.package : "-");
    // The user's file stays where it is, whatever it holds.
    if (c.package) EXPECT_EQ(zr::testing::read_file(root / "package.json"), c.package);
  }
}

TEST(AppFiles, SourcesWithProductionKeysOnly) {
  TempHome home;
  const auto root = home.home() / "p";
  // Before package.json exists, app_files fails with a message that names it.
  EXPECT_NE(app_files(root).error().find("package.json"), std::string::npos);
  for (const char* f :
       {"package.json", "package-lock.json", "app/page.js", ".env", ".env.local", ".env.production",
        "app/.env.production", ".next/BUILD_ID", "node_modules/x/i.js", ".git/HEAD",
        "exports/снимок.png", "public/logo.svg"})
    zr::testing::write_file(root / f, "x");
  // Kept: the package files, sources, public assets and the top-level .env.production. Left out:
  // .env, .env.local, the nested app/.env.production, .next, node_modules, .git and exports.
  auto files = app_files(root);
  ASSERT_TRUE(files.ok()) << files.error();
  EXPECT_EQ(files.value(),
            (std::vector<std::string>{".env.production", "app", "app/page.js", "package-lock.json",
                                      "package.json", "public", "public/logo.svg"}));
}

}  // namespace
}  // namespace zhost::publish
