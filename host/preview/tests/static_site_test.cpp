/*
 * Checks resolve_static, which maps a URL path to a file under the site root, a redirect, or
 * not_found, and content_type_for. The fixture builds a tree with hidden entries, tool folders,
 * symlinks pointing inside and outside the root, a named pipe and export-like files. A table of
 * URLs then fixes which of them may be served, comparing file results against site.path() joined
 * with the expected relative path.
 */
#include "preview/static_site.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testing/temp_dir.h"

namespace zhost::preview {
namespace {

namespace fs = std::filesystem;
using Kind = StaticTarget::Kind;

class StaticSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site.write("index.html", "home");
    site.write("about.html", "about");
    site.write("css/site.css", "body{}");
    site.write("docs/index.html", "docs");
    site.write("docs/guide.v2", "guide");
    site.write("empty/readme.txt", "no index here");
    site.write("имя файла.txt", "unicode");
    site.write(".env", "KEY=secret");
    site.write(".git/config", "[core]");
    site.write("node_modules/pkg/index.js", "x");
    site.write("dist/index.html", "built");
    site.write("sub/.hidden/page.html", "hidden");
    outside.write("secret.txt", "outside");
    // Links leading outside the root, into a dot-folder or to a dot-file must be refused, while
    // alias.css, pointing at an ordinary file inside, resolves to its target.
    fs::create_symlink(outside.path() / "secret.txt", site.path() / "out.txt");
    fs::create_directory_symlink(outside.path(), site.path() / "outdir");
    fs::create_symlink(site.path() / "css/site.css", site.path() / "alias.css");
    fs::create_directory_symlink(site.path() / ".git", site.path() / "gitlink");
    fs::create_symlink(site.path() / ".env", site.path() / "env.txt");
    // A named pipe is not a regular file, and the table expects it refused.
    mkfifo((site.path() / "pipe.txt").c_str(), 0600);
    // Files in exports/ and a root-level PDF of this naming are refused, yet the same-named PDF
    // under docs/ is served, and a link to an export is refused too.
    site.write("exports/снимок 2025-03-01 09-30-15.png", "png");
    site.write("exports/index.html", "not a page of the site");
    site.write("Сайт 2025-03-01 09-30-15.pdf", "%PDF-");
    site.write("docs/Сайт 2025-03-01 09-30-15.pdf", "%PDF-");
    fs::create_symlink(site.path() / "exports/снимок 2025-03-01 09-30-15.png",
                       site.path() / "shot.png");
  }

  zr::testing::TempDir site;
  zr::testing::TempDir outside;
};

TEST_F(StaticSiteTest, ServesTheProjectsOwnFilesOnly) {
  struct Case {
    const char* url;
    Kind kind;
    std::string file_or_location;  // relative file, or the redirect's location
  };
  // Empty and dot segments collapse, /about falls back to about.html and a folder is served by its
  // index.html, but the fallback does not pick up guide.v2 for /docs/guide.
  const Case cases[] = {
      {"/", Kind::file, "index.html"},
      {"/index.html", Kind::file, "index.html"},
      {"/about", Kind::file, "about.html"},
      {"/css//site.css", Kind::file, "css/site.css"},
      {"/./css/./site.css", Kind::file, "css/site.css"},
      {"/docs/", Kind::file, "docs/index.html"},
      {"/docs/guide.v2", Kind::file, "docs/guide.v2"},
      {"/имя файла.txt", Kind::file, "имя файла.txt"},
      {"/alias.css", Kind::file, "css/site.css"},
      {"/docs", Kind::redirect, "/docs/"},
      {"//docs", Kind::redirect, "/docs/"},  // never "//docs/", another host
      {"/empty/", Kind::not_found, ""},
      {"/missing.html", Kind::not_found, ""},
      {"/docs/guide", Kind::not_found, ""},
      {"/../secret.txt", Kind::not_found, ""},
      {"/css/../../secret.txt", Kind::not_found, ""},
      {"/css/..", Kind::not_found, ""},
      {"/.env", Kind::not_found, ""},
      {"/.git/config", Kind::not_found, ""},
      {"/node_modules/pkg/index.js", Kind::not_found, ""},
      {"/dist/index.html", Kind::not_found, ""},
      {"/sub/.hidden/page.html", Kind::not_found, ""},
      {"/out.txt", Kind::not_found, ""},
      {"/outdir/secret.txt", Kind::not_found, ""},
      {"/gitlink/config", Kind::not_found, ""},
      {"/env.txt", Kind::not_found, ""},
      {"/pipe.txt", Kind::not_found, ""},
      {"/css\\site.css", Kind::not_found, ""},
      {"relative", Kind::not_found, ""},
      {"/exports/снимок 2025-03-01 09-30-15.png", Kind::not_found, ""},
      {"/exports/", Kind::not_found, ""},
      {"/Сайт 2025-03-01 09-30-15.pdf", Kind::not_found, ""},
      {"/shot.png", Kind::not_found, ""},
      {"/docs/Сайт 2025-03-01 09-30-15.pdf", Kind::file, "docs/Сайт 2025-03-01 09-30-15.pdf"},
      {"", Kind::not_found, ""},
  };
  // For a file the resolved absolute path is compared, for a redirect only the location; not_found
  // has no further field checked.
  for (const auto& c : cases) {
    const StaticTarget t = resolve_static(site.path(), c.url);
    EXPECT_EQ(t.kind, c.kind) << c.url;
    if (c.kind == Kind::file) {
      EXPECT_EQ(t.file, site.path() / c.file_or_location) << c.url;
    } else if (c.kind == Kind::redirect) {
      EXPECT_EQ(t.location, c.file_or_location) << c.url;
    }
  }
}

TEST_F(StaticSiteTest, RedirectEncodesTheFolderName) {
  // Space and question mark in folder names are percent-encoded, so the browser cannot read ? as
  // the start of a query.
  site.write("my docs/?/index.html", "x");
  EXPECT_EQ(resolve_static(site.path(), "/my docs/?").location, "/my%20docs/%3F/");
}

TEST(ContentType, TextGetsUtf8AndUnknownIsOpaque) {
  // Extensions match in any letter case, text types get charset=utf-8, and unknown or missing
  // extensions fall back to octet-stream.
  const std::pair<const char*, const char*> cases[] = {
      {"a/index.HTML", "text/html; charset=utf-8"},
      {"app.mjs", "text/javascript; charset=utf-8"},
      {"logo.svg", "image/svg+xml; charset=utf-8"},
      {"photo.JPG", "image/jpeg"},
      {"font.woff2", "font/woff2"},
      {"data.bin", "application/octet-stream"},
      {"Makefile", "application/octet-stream"},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(content_type_for(name), want) << name;
}

}  // namespace
}  // namespace zhost::preview
