// The file tools on a real project folder.
#include "agent/file_tools.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "agent/line_diff.h"
#include "agent_fixture.h"

namespace zhost::agent {
namespace {

using testing::TempDir;
using testing::write_file;

// Builds a project folder "site" with a page, a stylesheet, a binary file, a node_modules
// dependency, and a symlink "escape" to a folder outside it. Tests can then check binary,
// service-folder and outside-path handling on real files.
class FileTools : public ::testing::Test {
 protected:
  void SetUp() override {
    root = tmp.path() / "site";
    write_file(root / "index.html", "<html>\n<h1>Привет</h1>\n</html>\n");
    write_file(root / "css" / "a.css", "h1 { color: red }\n");
    // The length 7 is explicit because the literal holds NUL bytes that would end a plain C string
    // early.
    write_file(root / "logo.png", std::string("\x89PNG\0\0\x01", 7));
    write_file(root / "node_modules" / "lib" / "x.js", "Привет from a dependency\n");
    write_file(tmp.path() / "outside" / "o.txt", "Привет outside\n");
    // The link points outside the root; the tools must not read, list or write through it.
    fs::create_directory_symlink(tmp.path() / "outside", root / "escape");
  }
  TempDir tmp;
  fs::path root;
};

TEST_F(FileTools, ListShowsFoldersFirstAndHidesServiceFolders) {
  auto r = list_dir(root, json::object());
  ASSERT_TRUE(r.ok) << r.text;
  // Folders come first with a trailing slash, then files, each alphabetical. node_modules is
  // absent, and the escape link is listed like a folder.
  EXPECT_EQ(r.text, "css/\nescape/\nindex.html\nlogo.png\n");
  // Listing a file fails, and so does listing through the outside link.
  EXPECT_FALSE(list_dir(root, {{"path", "index.html"}}).ok);
  EXPECT_FALSE(list_dir(root, {{"path", "escape"}}).ok);
}

TEST_F(FileTools, ReadByLines) {
  std::string many;
  for (int i = 1; i <= 3000; ++i) many += "line " + std::to_string(i) + "\n";
  write_file(root / "long.txt", many);
  struct Case {
    json args;
    bool ok;
    std::string starts, contains;
  };
  const std::vector<Case> cases = {
      {{{"path", "index.html"}}, true, "<html>\n<h1>Привет</h1>", ""},
      {{{"path", "long.txt"}}, true, "line 1\n", "дальше: offset=2001"},
      {{{"path", "long.txt"}, {"offset", 2999}, {"limit", 5}}, true, "line 2999\nline 3000\n", ""},
      {{{"path", "long.txt"}, {"offset", "10"}, {"limit", 1}},
       true,
       "line 10\n[показаны строки 10–10",
       ""},
      {{{"path", "long.txt"}, {"offset", 5000}}, true, "[в файле всего 3000 строк]", ""},
      {{{"path", "logo.png"}}, false, "двоичный файл", ""},
      {{{"path", "css"}}, false, "это папка", ""},
      {{{"path", "escape/o.txt"}}, false, "путь вне проекта", ""},
      {{{"path", 42}}, false, "не указан путь", ""},
      {json::array(), false, "не указан путь", ""},
  };
  for (const Case& c : cases) {
    auto r = agent::read_file(root, c.args);
    EXPECT_EQ(r.ok, c.ok) << c.args << ": " << r.text;
    // rfind with position 0 can only match at the start, so the result is 0 exactly when `starts`
    // is a prefix.
    EXPECT_EQ(r.text.rfind(c.starts, 0), 0u) << c.args << ": " << r.text.substr(0, 80);
    EXPECT_NE(r.text.find(c.contains), std::string::npos) << c.args;
  }
}

TEST_F(FileTools, SearchStaysInTheProjectAndOutOfServiceFolders) {
  // Matches come as "path:line: text". node_modules and the outside link are not searched, so only
  // index.html matches.
  auto r = grep_files(root, {{"pattern", "Привет"}});
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_EQ(r.text, "index.html:2: <h1>Привет</h1>\n");
  // The pattern is a regular expression, and path narrows the search to a subfolder.
  EXPECT_EQ(grep_files(root, {{"pattern", "color: (red|blue)"}, {"path", "css"}}).text,
            "css/a.css:1: h1 { color: red }\n");
  EXPECT_EQ(grep_files(root, {{"pattern", "nothing-like-this"}}).text, "совпадений нет\n");
  // A pattern that does not compile, an empty pattern, or a path through the link each fail, while
  // no match at all is a success.
  EXPECT_FALSE(grep_files(root, {{"pattern", "(unclosed"}}).ok);
  EXPECT_FALSE(grep_files(root, {{"pattern", ""}}).ok);
  EXPECT_FALSE(grep_files(root, {{"pattern", "x"}, {"path", "escape"}}).ok);
}

TEST_F(FileTools, WritePlansTheChangeThenAppliesIt) {
  ::chmod((root / "index.html").c_str(), 0755);
  json args = {{"path", "index.html"},
               {"content", "<html>\n<h1>Здравствуйте</h1>\n<p>new</p>\n</html>\n"}};
  // Planning computes the new text and the diff without touching disk. One line is replaced and
  // one added, so added = 2 and removed = 1.
  auto plan = plan_write(root, "write_file", args, false);
  ASSERT_TRUE(plan.ok()) << plan.error();
  EXPECT_EQ(plan.value().rel, "index.html");
  EXPECT_EQ(plan.value().change.added, 2);
  EXPECT_EQ(plan.value().change.removed, 1);
  EXPECT_EQ(testing::read_file(root / "index.html"), "<html>\n<h1>Привет</h1>\n</html>\n")
      << "planning writes nothing";
  // apply_write carries out the plan and reports the same counts. The chmod above lets the test
  // check that mode bits survive.
  auto r = apply_write(plan.value());
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_EQ(testing::read_file(root / "index.html"), args["content"]);
  struct stat st {};
  ::stat((root / "index.html").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0755u) << "the file keeps its permissions";
  ASSERT_TRUE(r.change);
  EXPECT_EQ(r.change->added, 2);

  // The target folder does not exist yet; applying creates it, and both lines count as added.
  auto fresh =
      plan_write(root, "write_file", {{"path", "pages/about.html"}, {"content", "a\nb\n"}}, true);
  ASSERT_TRUE(fresh.ok()) << fresh.error();
  ASSERT_TRUE(apply_write(fresh.value()).ok);
  EXPECT_EQ(testing::read_file(root / "pages" / "about.html"), "a\nb\n");
  EXPECT_EQ(fresh.value().change.added, 2);
  EXPECT_EQ(fresh.value().change.removed, 0);
}

TEST_F(FileTools, PermissionCardsSayWhatTheWriteDoes) {
  struct Case {
    std::string tool;
    json args;
    std::string head, action, diff_starts;
  };
  const std::vector<Case> cases = {
      {"write_file",
       {{"path", "pages/new.html"}, {"content", "<p>new</p>\n"}},
       "Новый файл",
       "создать файл",
       "--- /dev/null\n+++ b/pages/new.html\n@@ -0,0 +1,1 @@\n+<p>new</p>\n"},
      {"write_file",
       {{"path", "index.html"}, {"content", "<html>\n</html>\n"}},
       "Перезапись файла",
       "перезаписать файл целиком",
       "--- a/index.html\n+++ b/index.html\n"},
      {"write_file",
       {{"path", "index.html"}, {"content", "<html>\n<h1>Привет</h1>\n</html>\n"}},
       "Файл не изменится",
       "записать то же содержимое — файл не изменится",
       ""},
      {"edit_file",
       {{"path", "css/a.css"}, {"old_string", "red"}, {"new_string", "blue"}},
       "Правка файла",
       "изменить файл",
       "--- a/css/a.css\n+++ b/css/a.css\n"},
      {"edit_file",
       {{"path", "css/a.css"}, {"old_string", "red"}, {"new_string", "red"}},
       "Файл не изменится",
       "записать то же содержимое — файл не изменится",
       ""},
  };
  for (const Case& c : cases) {
    // write_card chooses head and action from the tool and the plan: new file, full rewrite, edit,
    // or no change.
    auto plan = plan_write(root, c.tool, c.args, false);
    ASSERT_TRUE(plan.ok()) << plan.error();
    WriteCard card = write_card(c.tool, plan.value());
    EXPECT_EQ(card.head, c.head) << c.args;
    EXPECT_EQ(card.action, c.action) << c.args;
    EXPECT_EQ(plan.value().change.diff.substr(0, c.diff_starts.size()), c.diff_starts) << c.args;
    // The diff is empty exactly when the content stays the same.
    EXPECT_EQ(plan.value().change.diff.empty(), c.diff_starts.empty()) << c.args;
  }
}

TEST_F(FileTools, AWriteThatChangesNothingLeavesTheFileAndReportsNoChange) {
  const fs::path page = root / "index.html";
  const auto stamp = fs::last_write_time(page);
  auto plan =
      plan_write(root, "write_file",
                 {{"path", "index.html"}, {"content", "<html>\n<h1>Привет</h1>\n</html>\n"}}, true);
  ASSERT_TRUE(plan.ok()) << plan.error();
  // Identical content succeeds without a change and leaves the file unwritten, so its modification
  // time stays the same.
  auto r = apply_write(plan.value());
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(r.change) << "nothing to count as changed";
  EXPECT_EQ(r.text, "index.html: содержимое то же — файл не изменился");
  EXPECT_EQ(fs::last_write_time(page), stamp);
}

TEST_F(FileTools, EditReplacesExactlyOneFragmentUnlessAskedForAll) {
  write_file(root / "app.js", "let a = 1;\nlet b = 1;\nlet c = 2;\n");
  struct Case {
    json args;
    std::string error;  // empty: planned
    std::string after;
  };
  // old_string must match exactly once unless replace_all is set. "= 1" occurs twice, so the error
  // names the count 2, and with replace_all both become "= 9". The remaining cases need both
  // strings, an existing file, a path inside the project, and no service folder.
  const std::vector<Case> cases = {
      {{{"path", "app.js"}, {"old_string", "c = 2"}, {"new_string", "c = 3"}},
       "",
       "let a = 1;\nlet b = 1;\nlet c = 3;\n"},
      {{{"path", "app.js"}, {"old_string", "= 1"}, {"new_string", "= 9"}},
       "фрагмент old_string встречается 2 раз — уточните его или передайте replace_all",
       ""},
      {{{"path", "app.js"}, {"old_string", "= 1"}, {"new_string", "= 9"}, {"replace_all", true}},
       "",
       "let a = 9;\nlet b = 9;\nlet c = 2;\n"},
      {{{"path", "app.js"}, {"old_string", "zzz"}, {"new_string", "y"}},
       "фрагмент old_string в файле не найден",
       ""},
      {{{"path", "app.js"}, {"old_string", ""}, {"new_string", "y"}},
       "не указан заменяемый фрагмент (old_string)",
       ""},
      {{{"path", "app.js"}, {"old_string", "a"}}, "не указан новый фрагмент (new_string)", ""},
      {{{"path", "nope.js"}, {"old_string", "a"}, {"new_string", "b"}}, "нет такого файла", ""},
      {{{"path", "escape/o.txt"}, {"old_string", "Привет"}, {"new_string", "x"}},
       "путь вне проекта",
       ""},
      {{{"path", "node_modules/lib/x.js"}, {"old_string", "Привет"}, {"new_string", "x"}},
       "служебные папки не трогаем",
       ""},
  };
  for (const Case& c : cases) {
    auto plan = plan_write(root, "edit_file", c.args, false);
    // Compares the error text, which is empty on success, so one table covers both outcomes.
    EXPECT_EQ(plan.ok() ? "" : plan.error(), c.error) << c.args;
    if (plan.ok()) {
      EXPECT_EQ(plan.value().after, c.after) << c.args;
    }
  }
  // The outside file is unchanged, even though the link offered a path to it.
  EXPECT_EQ(testing::read_file(tmp.path() / "outside" / "o.txt"), "Привет outside\n");
}

TEST(LineDiff, CountsAndHunks) {
  struct Case {
    std::string before, after;
    int added, removed;
  };
  // Counts whole lines. For "abcd"→"acde", b is removed and e added, giving 1 and 1.
  const std::vector<Case> cases = {
      {"", "a\nb\n", 2, 0},
      {"a\nb\n", "", 0, 2},
      {"a\nb\nc\n", "a\nB\nc\n", 1, 1},
      {"same\n", "same\n", 0, 0},
      {"a\nb\nc\nd\n", "a\nc\nd\ne\n", 1, 1},
      {"x", "x\n", 0, 0},  // a final line break alone is not a line
  };
  for (const Case& c : cases) {
    auto d = diff_lines(c.before, c.after, "f.txt");
    EXPECT_EQ(d.added, c.added) << c.before << "→" << c.after;
    EXPECT_EQ(d.removed, c.removed) << c.before << "→" << c.after;
    EXPECT_EQ(d.diff.empty(), c.added == 0 && c.removed == 0);
  }
  std::string before, after;
  for (int i = 1; i <= 20; ++i) {
    before += std::to_string(i) + "\n";
    after += (i == 3 ? "three" : i == 17 ? "seventeen" : std::to_string(i)) + "\n";
  }
  EXPECT_EQ(diff_lines(before, after, "n.txt").diff,
            "--- a/n.txt\n+++ b/n.txt\n"
            "@@ -1,6 +1,6 @@\n 1\n 2\n-3\n+three\n 4\n 5\n 6\n"
            "@@ -14,7 +14,7 @@\n 14\n 15\n 16\n-17\n+seventeen\n 18\n 19\n 20\n");
  // An empty before-text gives the range -0,0.
  EXPECT_EQ(diff_lines("", "new\n", "n.txt").diff,
            "--- a/n.txt\n+++ b/n.txt\n@@ -0,0 +1,1 @@\n+new\n");
}

// All 30000 lines are replaced, and the counts stay exact. A full diff would take about 2 × 30000
// × 11 ≈ 660 KB, so the text must be cut below 300 KiB.
TEST(LineDiff, HugeRewriteStaysBounded) {
  std::string before, after;
  for (int i = 0; i < 30000; ++i) {
    before += "old " + std::to_string(i) + "\n";
    after += "new " + std::to_string(i) + "\n";
  }
  auto d = diff_lines(before, after, "big.txt");
  EXPECT_EQ(d.added, 30000);
  EXPECT_EQ(d.removed, 30000);
  EXPECT_LT(d.diff.size(), 300u * 1024);
}

}  // namespace
}  // namespace zhost::agent
