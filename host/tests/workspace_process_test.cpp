// Projects, conversations, tabs and files through the host's standard input and output.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "host_process.h"
#include "testing/temp_home.h"

namespace zhost {
namespace {

namespace fs = std::filesystem;
using test::HostProcess;
using test::json;
using zr::testing::TempHome;

// Each test gets a fresh temporary home with a project folder `site`. `data` is where the host
// keeps its state under that home; the tests read workspace.json and conversation files from it
// directly.
class Workspace : public ::testing::Test {
 protected:
  TempHome home;
  fs::path site = home.home() / "Zezodo" / "site";
  fs::path data = home.home() / ".local" / "share" / "ri.zorevo.desktop";

  // Because of this file, `site` exists as a folder before any host opens it. It is also the
  // single file that sessions["files"] counts after the restart.
  void SetUp() override { zr::testing::write_file(site / "index.html", "<h1>Кофейня</h1>\n"); }

  // Opens `folder` and waits until the window has been told all of it (the side bar's
  // conversations come last).
  static json open(HostProcess& host, const fs::path& folder) {
    // Taking `mark` before sending means the waits below only look at messages that arrive after
    // this request. Messages of the same type from earlier steps are ignored.
    std::size_t mark = host.count();
    host.send({{"type", "shell.openProject"}, {"path", folder.string()}});
    // A null result means no matching shell.projects arrived. Callers assert on that.
    json projects = host.wait_for(
        [&](const json& m) {
          return m.value("type", "") == "shell.projects" && m["current"] == folder.string();
        },
        mark);
    host.wait_type("shell.sessions", mark);
    return projects;
  }
};

// The first host is killed rather than shut down, so only what it had already written survives.
// The second host must bring back the project, the trimmed title and the same conversation id.
TEST_F(Workspace, ProjectsAndConversationsSurviveAKill) {
  std::string sid;
  {
    HostProcess host(home.home());
    ASSERT_FALSE(open(host, site).is_null());
    std::size_t mark = host.count();
    // The title has spaces around it. The wait matches only the trimmed form, so trimming is
    // checked along the way.
    host.send({{"type", "rename"}, {"title", "  Меню кофейни  "}});
    json tabs = host.wait_for(
        [](const json& m) {
          return m.value("type", "") == "tabs" && m["items"][0]["title"] == "Меню кофейни";
        },
        mark);
    ASSERT_FALSE(tabs.is_null());
    // The active tab's id is the conversation id that must come back as current after the restart.
    sid = tabs["active"];
    host.kill();
  }
  HostProcess host(home.home());
  // shell.ready asks for the side bar's state. ready, sent further down, asks for the conversation
  // view, which is answered with restore.
  host.send({{"type", "shell.ready"}});
  json projects = host.wait_type("shell.projects");
  EXPECT_EQ(projects["current"], site.string());
  EXPECT_EQ(projects["items"][0]["name"], "site");
  json sessions = host.wait_type("shell.sessions");
  ASSERT_EQ(sessions["items"].size(), 1u);
  EXPECT_EQ(sessions["items"][0]["title"], "Меню кофейни");
  EXPECT_EQ(sessions["current"], sid);
  // One file counted: the index.html written in SetUp.
  EXPECT_EQ(sessions["files"], 1);

  host.send({{"type", "ready"}});
  json restore = host.wait_type("restore");
  EXPECT_EQ(restore["sid"], sid);
  EXPECT_EQ(restore["title"], "Меню кофейни");
  // No task survives the kill, so the restored conversation is not busy.
  EXPECT_EQ(restore["busy"], false);
}

// A conversation file is written by hand into the project's conversations folder. The host must
// show it in the sessions list, open it, fork it at a timestamp, switch back to it and delete it.
TEST_F(Workspace, StoredEntriesComeBackInRestoreAndTheSessionsList) {
  std::string pid;
  {
    HostProcess host(home.home());
    open(host, site);
    host.kill();
  }
  // The project's id is the name of its conversations folder.
  json state = json::parse(zr::testing::read_file(data / "workspace.json"));
  // The tabs map of workspace.json is keyed by project id. The empty key is skipped, and the
  // remaining key becomes `pid`.
  for (auto& [key, value] : state["tabs"].items())
    if (!key.empty()) pid = key;
  ASSERT_FALSE(pid.empty());
  json entries =
      json::array({{{"kind", "user"}, {"text", "Сделай меню"}, {"ts", "2025-01-01T10:00:00.000Z"}},
                   {{"kind", "tool"},
                    {"text", "write_file {}"},
                    {"meta", {{"tool", "write_file"}, {"args", json::object()}}}},
                   {{"kind", "result"}, {"text", "ok"}, {"meta", {{"ok", true}}}},
                   {{"kind", "final"}, {"text", "Готово"}}});
  // The file name c1.json becomes the conversation id used in openSession, switchTab and
  // deleteSession below.
  zr::testing::write_file(
      data / "conversations" / pid / "c1.json",
      json({{"title", "Меню"}, {"updatedAt", "2025-01-01T10:05:00.000Z"}, {"entries", entries}})
          .dump());

  HostProcess host(home.home());
  host.send({{"type", "history"}});
  json sessions = host.wait_type("sessions");
  ASSERT_EQ(sessions["items"].size(), 1u);
  // Of the four stored entries only two count as messages.
  EXPECT_EQ(sessions["items"][0]["messages"], 2);
  EXPECT_EQ(sessions["items"][0]["current"], false);

  std::size_t mark = host.count();
  host.send({{"type", "openSession"}, {"id", "c1"}});
  json restore = host.wait_type("restore", mark);
  EXPECT_EQ(restore["sid"], "c1");
  EXPECT_EQ(restore["entries"], entries);
  EXPECT_EQ(host.wait_type("tabs", mark)["active"], "c1");

  // Continuing from the first answer: a new conversation with the entries up to it.
  mark = host.count();
  // The ts of the first entry. The fork keeps the entries up to and including it, and its title is
  // the old one followed by " — продолжение".
  host.send({{"type", "fork"}, {"ts", "2025-01-01T10:00:00.000Z"}});
  json forked = host.wait_type("restore", mark);
  EXPECT_NE(forked["sid"], "c1");
  EXPECT_EQ(forked["title"], "Меню — продолжение");
  EXPECT_EQ(forked["entries"], json::array({entries[0]}));
  mark = host.count();
  // A ts that matches no entry gives an error and no new conversation.
  host.send({{"type", "fork"}, {"ts", "no such time"}});
  EXPECT_FALSE(host.wait_type("error", mark).is_null());
  mark = host.count();
  host.send({{"type", "switchTab"}, {"id", "c1"}});
  ASSERT_EQ(host.wait_type("restore", mark)["sid"], "c1");
  host.wait_type("shell.sessions", mark);  // the last of the switch

  // Deleting it removes the file; the tab moves to a neighbour.
  mark = host.count();
  // The conversation being deleted is the one in the active tab, so the active tab must change.
  host.send({{"type", "deleteSession"}, {"id", "c1"}});
  json tabs = host.wait_type("tabs", mark);
  EXPECT_NE(tabs["active"], "c1");
  EXPECT_FALSE(fs::exists(data / "conversations" / pid / "c1.json"));
}

// The project folder is removed between the two runs. On start the host reports it with an error
// but keeps the project listed, and listing its files gives an empty array.
TEST_F(Workspace, AVanishedProjectFolderIsReportedAndKeptListed) {
  {
    HostProcess host(home.home());
    open(host, site);
    host.kill();
  }
  fs::remove_all(site);
  HostProcess host(home.home());
  host.send({{"type", "shell.ready"}});
  json error = host.wait_type("error");
  EXPECT_EQ(error["text"], "Папки проекта больше нет: " + site.string() +
                               ". Верните её на место или уберите проект из списка.");
  EXPECT_EQ(host.wait_type("shell.projects")["items"].size(), 1u);  // nothing of it is forgotten
  std::size_t mark = host.count();
  host.send({{"type", "shell.listFiles"}, {"dir", ""}});
  EXPECT_EQ(host.wait_type("shell.files", mark)["entries"], json::array());
}

// Each refused path has its own error text: a folder outside home, a link inside home that leads
// outside, a file instead of a folder, a relative path, and a folder that does not exist.
TEST_F(Workspace, OpeningFoldersIsConfinedToHome) {
  HostProcess host(home.home());
  zr::testing::write_file(home.outside() / "x" / "a.txt", "");
  // link-out sits inside home but resolves outside it. Its refusal shows the check looks at where
  // the link leads.
  fs::create_directory_symlink(home.outside() / "x", home.home() / "link-out");
  struct Case {
    std::string path, error;
  } cases[] = {
      {(home.outside() / "x").string(), "Папку не открыть: только внутри домашней папки"},
      {(home.home() / "link-out").string(), "Папку не открыть: только внутри домашней папки"},
      {(site / "index.html").string(), "Папку не открыть: корень проекта — не папка"},
      {"relative/path", "Папку не открыть: нужен полный путь к папке"},
      {(home.home() / "gone").string(),
       "Папку не открыть: её больше нет — " + (home.home() / "gone").string()},
  };
  for (const auto& c : cases) {
    std::size_t mark = host.count();
    host.send({{"type", "shell.openProject"}, {"path", c.path}});
    EXPECT_EQ(host.wait_type("error", mark)["text"], c.error) << c.path;
  }
  // None of the refused folders was added to the project list.
  host.send({{"type", "shell.ready"}});
  EXPECT_EQ(host.wait_type("shell.projects")["items"].size(), 0u);
}

// shell.newProject leaves no project current (empty current and workspace path) but keeps the old
// one listed. Removing it from the list leaves its files on disk.
TEST_F(Workspace, NewProjectThenRemoveFromListLeavesTheFolder) {
  HostProcess host(home.home());
  open(host, site);
  std::size_t mark = host.count();
  host.send({{"type", "shell.newProject"}});
  json projects = host.wait_type("shell.projects", mark);
  EXPECT_EQ(projects["current"], "");
  EXPECT_EQ(projects["items"].size(), 1u);  // the old one stays listed
  EXPECT_EQ(host.wait_type("workspace", mark)["path"], "");

  mark = host.count();
  host.send({{"type", "shell.removeProject"}, {"path", site.string()}});
  EXPECT_EQ(host.wait_type("shell.projects", mark)["items"].size(), 0u);
  EXPECT_TRUE(fs::exists(site / "index.html"));
}

// The sent name " Кофейня\nна углу " comes back as "Кофейня на углу": the ends are trimmed and the
// line break becomes a space. The new name must still be there after a kill.
TEST_F(Workspace, ARenamedProjectKeepsItsFolderAndItsNewNameAcrossAKill) {
  {
    HostProcess host(home.home());
    open(host, site);
    std::size_t mark = host.count();
    host.send(
        {{"type", "shell.renameProject"}, {"path", site.string()}, {"name", " Кофейня\nна углу "}});
    json projects = host.wait_type("shell.projects", mark);
    EXPECT_EQ(projects["items"][0]["name"], "Кофейня на углу");
    EXPECT_EQ(projects["items"][0]["path"], site.string());
    // Unknown folders and blank names change nothing.
    mark = host.count();
    host.send({{"type", "shell.renameProject"},
               {"path", (home.home() / "elsewhere").string()},
               {"name", "x"}});
    host.send({{"type", "shell.renameProject"}, {"path", site.string()}, {"name", "   "}});
    // The reply to shell.listSessions marks the point after both refused renames were sent. The
    // loop then checks that no shell.projects arrived in between.
    host.send({{"type", "shell.listSessions"}, {"path", site.string()}});
    host.wait_type("shell.sessions", mark);
    const auto after = host.received();
    for (std::size_t i = mark; i < after.size(); ++i) {
      EXPECT_NE(after[i].value("type", ""), "shell.projects") << after[i];
    }
    host.kill();
  }
  HostProcess host(home.home());
  host.send({{"type", "shell.ready"}});
  EXPECT_EQ(host.wait_type("shell.projects")["items"][0]["name"], "Кофейня на углу");
  EXPECT_TRUE(fs::exists(site / "index.html"));
}

// The project gets a nested folder, two folders the listing leaves out (node_modules, .git), a
// binary file, a 3 MB file and a link to a file outside home.
TEST_F(Workspace, FilesAreListedReadAndSavedInsideTheProjectOnly) {
  zr::testing::write_file(site / "b.txt", "b");
  zr::testing::write_file(site / "A" / "x.txt", "x");
  zr::testing::write_file(site / "node_modules" / "m.js", "m");
  zr::testing::write_file(site / ".git" / "HEAD", "ref");
  zr::testing::write_file(site / "logo.png", std::string("\x89PNG\r\n\x1a\n\0\0", 10));
  zr::testing::write_file(site / "big.txt", std::string(3 * 1024 * 1024, 'a'));
  zr::testing::write_file(home.outside() / "secret.txt", "s");
  fs::create_symlink(home.outside() / "secret.txt", site / "escape.txt");
  HostProcess host(home.home());
  open(host, site);

  std::size_t mark = host.count();
  host.send({{"type", "shell.listFiles"}, {"dir", ""}});
  json files = host.wait_type("shell.files", mark);
  std::vector<std::string> names;
  for (const auto& e : files["entries"])
    names.push_back(e["name"].get<std::string>() + (e["dir"] == true ? "/" : ""));
  // The top level is listed in name order without node_modules and .git. escape.txt is still
  // listed even though reading it is refused below.
  EXPECT_EQ(names, (std::vector<std::string>{"A/", "b.txt", "big.txt", "escape.txt", "index.html",
                                             "logo.png"}));

  struct Read {
    std::string path;
    bool binary;
    std::string text_start;
  } reads[] = {
      {"index.html", false, "<h1>Кофейня</h1>"},
      {"A/x.txt", false, "x"},
      {"logo.png", true, "Двоичный файл"},
      {"big.txt", true, "Файл слишком большой для редактора: 3 МБ"},
  };
  for (const auto& r : reads) {
    mark = host.count();
    host.send({{"type", "shell.readFile"}, {"path", r.path}});
    json file = host.wait_type("shell.file", mark);
    EXPECT_EQ(file.value("binary", false), r.binary) << r.path;
    // rfind(text_start, 0) == 0 checks that the text begins with text_start. For the binary and
    // oversized files the text is a notice instead of the content.
    EXPECT_EQ(file["text"].get<std::string>().rfind(r.text_start, 0), 0u) << file["text"];
  }
  // A link out of the project, a ../ path, a file inside a skipped folder and a missing file all
  // give an error that begins "Файл «".
  for (const char* refused :
       {"escape.txt", "../../outside/secret.txt", "node_modules/m.js", "nope.txt"}) {
    mark = host.count();
    host.send({{"type", "shell.readFile"}, {"path", refused}});
    EXPECT_EQ(host.wait_type("error", mark)["text"].get<std::string>().rfind("Файл «", 0), 0u)
        << refused;
  }

  struct Write {
    std::string path, error;
  } writes[] = {
      {"new.txt", ""},
      {"A/x.txt", ""},
      {"escape.txt", "путь вне проекта"},
      {"../evil.txt", "путь вне проекта"},
      {".git/config", "служебные папки не трогаем"},
      {"missing/dir/a.txt", "нет такой папки"},
      {"A", "это папка"},
  };
  // Every write is answered with shell.saved echoing the path. ok is true exactly when no error
  // text is expected.
  for (const auto& w : writes) {
    mark = host.count();
    host.send({{"type", "shell.writeFile"}, {"path", w.path}, {"text", "новое"}});
    json saved = host.wait_type("shell.saved", mark);
    EXPECT_EQ(saved["path"], w.path);
    EXPECT_EQ(saved["ok"], w.error.empty()) << w.path;
    EXPECT_EQ(saved.value("error", ""), w.error) << w.path;
  }
  // The file outside home still holds "s" and nothing appeared in Zezodo. So neither the link nor
  // ../ let a write escape the project.
  EXPECT_EQ(zr::testing::read_file(site / "new.txt"), "новое");
  EXPECT_EQ(zr::testing::read_file(home.outside() / "secret.txt"), "s");
  EXPECT_FALSE(fs::exists(home.home() / "Zezodo" / "evil.txt"));
}

TEST_F(Workspace, SavingKeepsTheFilesPermissions) {
  zr::testing::write_file(site / "run.sh", "echo hi\n");
  // Owner read, write and execute only. After saving, the permission bits must be exactly these
  // again.
  fs::permissions(site / "run.sh", fs::perms::owner_all);
  HostProcess host(home.home());
  open(host, site);
  std::size_t mark = host.count();
  host.send({{"type", "shell.writeFile"}, {"path", "run.sh"}, {"text", "echo bye\n"}});
  ASSERT_EQ(host.wait_type("shell.saved", mark)["ok"], true);
  EXPECT_EQ(fs::status(site / "run.sh").permissions() & fs::perms::all, fs::perms::owner_all);
}

// Five rounds, each sending 40 renames and 40 new tabs and then killing the host. Every .json file
// left must parse, unless it begins with ZRSEALED.
TEST_F(Workspace, AKillDuringWritesNeverLeavesATornFile) {
  for (int round = 0; round < 5; ++round) {
    HostProcess host(home.home());
    open(host, site);
    for (int i = 0; i < 40; ++i) {
      host.send({{"type", "rename"}, {"title", "Название " + std::to_string(i)}});
      host.send({{"type", "newTab"}});
    }
    // 3 * round gives kills after 0, 3, 6, 9 and 12 ms, so they land at different points of the
    // writes.
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * round));
    host.kill();
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
      if (entry.path().extension() != ".json") continue;
      const std::string text = zr::testing::read_file(entry.path());
      if (text.rfind("ZRSEALED", 0) == 0) continue;  // checked when the next host reads it
      EXPECT_FALSE(json::parse(text, nullptr, false).is_discarded()) << entry.path();
    }
  }
  HostProcess host(home.home());
  host.send({{"type", "shell.ready"}});
  EXPECT_EQ(host.wait_type("shell.projects")["current"], site.string());
  ASSERT_FALSE(host.wait_type("shell.sessions").is_null());
  // After the restart no file in the data folder carries ".damaged-" in its name.
  for (const auto& entry : fs::recursive_directory_iterator(data))
    EXPECT_EQ(entry.path().filename().string().find(".damaged-"), std::string::npos)
        << entry.path();
}

}  // namespace
}  // namespace zhost
