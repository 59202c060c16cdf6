/*
 * Tests how an export finds its page and names and stores its file. The preview address must be an
 * http server on this machine. The file name is built from the page and a timestamp and is later
 * recognised as an export. A new file never overwrites an existing one. The page count is read
 * from a PDF's root page tree.
 */
#include "workspace/export_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "testing/temp_home.h"
#include "workspace/preview_address.h"

namespace zhost {
namespace {

namespace fs = std::filesystem;
using zr::testing::TempHome;

TEST(PreviewAddress, OnlyThisMachinesPreviewServersAreRendered) {
  struct Case {
    std::string origin;
    std::optional<std::string> path;
    std::string url;  // empty: refused
  };
  const Case cases[] = {
      {"http://127.0.0.1:5173", std::nullopt, "http://127.0.0.1:5173/"},
      {"http://127.0.0.1:5173/", "/about?x=1", "http://127.0.0.1:5173/about?x=1"},
      {"http://LOCALHOST:3000/a/b?x=1", std::nullopt, "http://localhost:3000/a/b?x=1"},
      {"http://localhost:3000/a/b?x=1", "/a/c", "http://localhost:3000/a/c"},
      {"http://[::1]:8080", "/deck.html#3", "http://[::1]:8080/deck.html"},
      {"http://127.0.0.1", std::nullopt, "http://127.0.0.1:80/"},
      {"http://127.0.0.1:4000?q=1", std::nullopt, "http://127.0.0.1:4000/?q=1"},
      {"https://127.0.0.1:5173", std::nullopt, ""},
      {"http://example.com", std::nullopt, ""},
      {"http://localhost.example.com:80", std::nullopt, ""},
      {"http://127.0.0.1@example.com/", std::nullopt, ""},
      {"http://127.0.0.1:80@example.com/", std::nullopt, ""},
      {"http://127.0.0.1:99999", std::nullopt, ""},
      {"http://127.0.0.2:80", std::nullopt, ""},
      {"http://[::1]evil.com", std::nullopt, ""},
      {"file:///etc/passwd", std::nullopt, ""},
      {"javascript:alert(1)", std::nullopt, ""},
      {"", std::nullopt, ""},
      {"http://127.0.0.1:5173", "about", ""},
      {"http://127.0.0.1:5173", "/a b", ""},
      {"http://127.0.0.1:5173", "/a\nb", ""},
  };
  for (const auto& c : cases) {
    auto got = preview_page_address(c.origin, c.path);
    if (c.url.empty()) {
      // Every refusal gives the same kNotLocalPreview error.
      EXPECT_EQ(got.error(), kNotLocalPreview) << c.origin << " " << c.path.value_or("-");
      EXPECT_FALSE(got.ok());
    } else {
      ASSERT_TRUE(got.ok()) << c.origin << ": " << got.error();
      EXPECT_EQ(got.value().url, c.url) << c.origin;
    }
  }
}

TEST(ExportFiles, ExportPathsAreKnownByFolderAndName) {
  // An export path is the top-level exports folder or anything under it, or a top-level pdf named
  // with a stem, a date, a time with dashes and an optional number in parentheses.
  const std::pair<const char*, bool> paths[] = {
      {"exports", true},
      {"exports/снимок 2025-03-01 09-30-15.png", true},
      {"exports/anything/else.txt", true},
      {"./exports/a.png", true},
      {"Сайт 2025-03-01 09-30-15.pdf", true},
      {"deck 2025-03-01 09-30-15 (2).pdf", true},
      {"deck 2025-03-01 09-30-15 (12).pdf", true},
      {"index.html", false},
      {"exportsx/a.png", false},
      {"site/exports/a.png", false},
      {"docs/deck 2025-03-01 09-30-15.pdf", false},
      {"deck.pdf", false},
      {"2025-03-01 09-30-15.pdf", false},
      {"deck 2025-03-01 09-30-15.png", false},
      {"deck 2025-03-01 09:30:15.pdf", false},
      {"deck 2025-03-01 09-30-15 ().pdf", false},
      {"deck 2025-03-01 09-30-15 (x).pdf", false},
      {"", false},
  };
  for (const auto& [path, is_export] : paths) EXPECT_EQ(is_export_path(path), is_export) << path;
  const auto at = std::chrono::system_clock::from_time_t(1740821415);
  // A name built by page_stem and dated_name must itself be recognised as an export path.
  EXPECT_TRUE(is_export_path(dated_name(page_stem("/presentations/deck.html", "Сайт"), "pdf", at)));
}

TEST(ExportFiles, NamesSayWhatPageAndWhen) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  const auto at = std::chrono::system_clock::from_time_t(1740821415);  // 2025-03-01 09:30:15 UTC
  EXPECT_EQ(dated_name("deck", "pdf", at), "deck 2025-03-01 09-30-15.pdf");

  // The stem is the last path part without its extension, query or fragment; the root, index.html,
  // a hidden name and .. fall back to the given default.
  const std::pair<std::string, std::string> stems[] = {
      {"/", "Сайт"},           {"", "Сайт"},
      {"/index.html", "Сайт"}, {"/presentations/deck.html?slide=2", "deck"},
      {"/about/", "about"},    {"/прайс.html#top", "прайс"},
      {"/.hidden", "Сайт"},    {"/a/..", "Сайт"},
  };
  for (const auto& [path, stem] : stems) EXPECT_EQ(page_stem(path, "Сайт"), stem) << path;
}

TEST(ExportFiles, ANewFileNeverReplacesOneThere) {
  TempHome home;
  const fs::path folder = home.home() / "site" / "exports";
  std::vector<std::string> names;
  for (const char* body : {"first", "second", "third"}) {
    // Each save under the same name takes the next free name, numbered in parentheses, and leaves
    // the earlier files untouched.
    auto saved = save_new_file(folder, "deck.pdf", body);
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(zr::testing::read_file(saved.value()), body);
    names.push_back(saved.value().filename().string());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"deck.pdf", "deck (2).pdf", "deck (3).pdf"}));
  EXPECT_EQ(zr::testing::read_file(folder / "deck.pdf"), "first");
  int files = 0;
  for (const auto& e : fs::directory_iterator(folder)) {
    // The folder must hold only the three saved files, with no .part file left.
    EXPECT_NE(e.path().extension(), ".part") << "a temporary file was left behind";
    ++files;
  }
  EXPECT_EQ(files, 3);

  zr::testing::write_file(home.home() / "file", "x");
  // A file in place of the folder makes the save fail.
  EXPECT_FALSE(save_new_file(home.home() / "file", "a.pdf", "x").ok())
      << "a file where the folder should be";
}

TEST(ExportFiles, PageCountIsTheRootOfThePageTree) {
  const std::pair<std::string, int> cases[] = {
      {"%PDF-1.4\n3 0 obj\n<</Type /Pages\n/Count 4\n/Kids [5 0 R]>>\nendobj", 4},
      // Inner nodes count only their own pages.
      {"<</Type /Pages /Count 2 /Parent 1 0 R>> <</Type /Pages /Count 12 /Kids []>> "
       "<</Type /Pages /Count 10>>",
       12},
      {"<</Type /Page /Parent 3 0 R>>", 0},
      {"", 0},
      {"<</Type /Pages /Count x>>", 0},
  };
  for (const auto& [pdf, pages] : cases) EXPECT_EQ(pdf_page_count(pdf), pages) << pdf;
}

}  // namespace
}  // namespace zhost
