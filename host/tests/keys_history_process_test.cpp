// The Keys tab, version history and project deletion through the host's standard input and
// output, with the test answering the keychain and Trash requests like the application.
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

// Keychain items of projects; the host's own storage key stays whatever is deleted.
std::size_t keys_held(HostProcess& host) {
  // count returns 0 or 1 for a std::map, so the result is the number of items other than
  // storage.key.
  auto items = host.keychain();
  return items.size() - items.count("storage.key");
}

// Each test starts with a project folder holding index.html and a running host with that project
// opened. TearDown deletes the host, which kills it.
class Project : public ::testing::Test {
 protected:
  TempHome home;
  fs::path site = home.home() / "Zezodo" / "site";
  HostProcess* host = nullptr;

  void SetUp() override {
    zr::testing::write_file(site / "index.html", "<h1>one</h1>\n");
    host = new HostProcess(home.home());
    std::size_t mark = host->count();
    host->send({{"type", "shell.openProject"}, {"path", site.string()}});
    // Waiting for shell.sessions after the mark ensures the project is open before the test sends
    // anything else.
    host->wait_type("shell.sessions", mark);
  }
  void TearDown() override { delete host; }

  json ask(const json& request, const std::string& answer) {
    // The mark is taken before sending, so a reply of the same type to an earlier request is not
    // mistaken for this one.
    std::size_t mark = host->count();
    host->send(request);
    return host->wait_type(answer, mark);
  }
  // The Keys tab shown and hidden again: one list, no watching afterwards.
  json snapshot() {
    json env = ask({{"type", "shell.envWatch"}, {"on", true}}, "shell.env");
    host->send({{"type", "shell.envWatch"}, {"on", false}});
    return env;
  }
  // Null when no row has that name.
  static json row(const json& env, const std::string& name) {
    for (const auto& r : env["rows"])
      if (r["name"] == name) return r;
    return nullptr;
  }
};

TEST_F(Project, KeysAreSetRevealedDeletedAndRestoredWithoutLeaking) {
  const std::string secret = "sk-live-0123456789abcdefXYZ";
  // The example names API_KEY and DB_URL with empty values. No .env exists yet, so DB_URL shows as
  // required and missing.
  zr::testing::write_file(site / ".env.example", "API_KEY=\nDB_URL=\n");
  zr::testing::write_file(site / ".gitignore", "node_modules\n");
  // Each explicit action answers with the list; the watcher's own updates would only race it.
  json env = snapshot();
  EXPECT_EQ(env["dir"], site.string());
  EXPECT_EQ(row(env, "DB_URL")["status"], "missing");
  EXPECT_EQ(row(env, "DB_URL")["required"], true);

  env = ask({{"type", "shell.envSet"}, {"name", "API_KEY"}, {"value", secret}, {"file", ".env"}},
            "shell.env");
  EXPECT_EQ(row(env, "API_KEY")["status"], "set");
  // The masked form keeps the first four and the last two characters of the value.
  EXPECT_EQ(row(env, "API_KEY")["masked"], "sk-l••••YZ");
  EXPECT_EQ(row(env, "API_KEY")["remembered"], true);
  EXPECT_EQ(zr::testing::read_file(site / ".env"), "API_KEY=" + secret + "\n");
  // The written .env is readable and writable by its owner only.
  EXPECT_EQ(fs::status(site / ".env").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(env["warnings"].size(), 1u);  // .env is not in .gitignore
  EXPECT_EQ(env["warnings"][0]["action"], "ignore");

  json value = ask({{"type", "shell.envReveal"}, {"name", "API_KEY"}}, "shell.envValue");
  EXPECT_EQ(value["value"], secret);

  env = ask({{"type", "shell.envIgnore"}}, "shell.env");
  EXPECT_TRUE(env["warnings"].empty());
  // envIgnore appends both .env and .env.local after the existing line.
  EXPECT_EQ(zr::testing::read_file(site / ".gitignore"), "node_modules\n.env\n.env.local\n");

  // Gone from the file, still in the keychain: shown as remembered, and it comes back.
  zr::testing::write_file(site / ".env", "OTHER=1\n");
  env = snapshot();
  EXPECT_EQ(row(env, "API_KEY")["status"], "remembered");
  env = ask({{"type", "shell.envRestore"}, {"name", "API_KEY"}}, "shell.env");
  EXPECT_EQ(row(env, "API_KEY")["status"], "set");
  EXPECT_EQ(zr::testing::read_file(site / ".env"), "OTHER=1\nAPI_KEY=" + secret + "\n");

  env = ask({{"type", "shell.envDelete"}, {"name", "API_KEY"}}, "shell.env");
  EXPECT_EQ(row(env, "API_KEY")["status"], "missing");
  // Delete clears the value from both the file and the keychain, so no project key is left and a
  // later reveal gets null.
  EXPECT_EQ(keys_held(*host), 0u);
  EXPECT_EQ(ask({{"type", "shell.envReveal"}, {"name", "API_KEY"}}, "shell.envValue")["value"],
            nullptr);

  // Only an explicit reveal ever carries the value: no list, no log.
  int carrying = 0;
  // Every message received so far is searched for the raw secret. Only the first reveal's
  // shell.envValue may contain it, since the second reveal came back null.
  for (const auto& m : host->received())
    if (m.dump().find(secret) != std::string::npos) {
      ++carrying;
      EXPECT_EQ(m["type"], "shell.envValue");
    }
  EXPECT_EQ(carrying, 1);
  EXPECT_EQ(host->log().find(secret), std::string::npos);
}

TEST_F(Project, TheWatchedTabFollowsTheDiskUntilHidden) {
  // Watching stays on here, so the host's own update after a file change is what the test waits
  // for.
  ask({{"type", "shell.envWatch"}, {"on", true}}, "shell.env");
  std::size_t mark = host->count();
  zr::testing::write_file(site / ".env", "ADDED_BY_AGENT=1\n");
  // The predicate waits for a list with exactly one row, the key just written, since the earlier
  // list may already be in the queue.
  json env = host->wait_for(
      [](const json& m) { return m.value("type", "") == "shell.env" && m["rows"].size() == 1; },
      mark, std::chrono::seconds(5));
  ASSERT_FALSE(env.is_null());
  EXPECT_EQ(row(env, "ADDED_BY_AGENT")["status"], "set");

  host->send({{"type", "shell.envWatch"}, {"on", false}});
  // The pause lets the host act on the off message before the file changes. The 2.5 s wait then
  // expects no list at all.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  mark = host->count();
  zr::testing::write_file(site / ".env", "ADDED_BY_AGENT=1\nMORE=2\n");
  EXPECT_TRUE(host->wait_type("shell.env", mark, std::chrono::milliseconds(2500)).is_null());
}

TEST_F(Project, KeyNamesAndFilesAreChecked) {
  struct Case {
    json request;
    std::string error;
  } cases[] = {
      {{{"type", "shell.envSet"}, {"name", "api key"}, {"value", "x"}, {"file", ".env"}},
       "Имя ключа — латинские заглавные буквы, цифры и «_», например API_KEY."},
      {{{"type", "shell.envSet"}, {"name", "A"}, {"value", nullptr}, {"file", ".env"}},
       "Нет значения ключа."},
      {{{"type", "shell.envRestore"}, {"name", "NEVER_SET"}}, "В связке ключей нет «NEVER_SET»."},
  };
  // Each invalid request is answered with shell.envError carrying exactly the text listed.
  for (const auto& c : cases) EXPECT_EQ(ask(c.request, "shell.envError")["text"], c.error);
  // Any other file name falls back to .env; nothing is written elsewhere.
  ask({{"type", "shell.envSet"}, {"name", "A"}, {"value", "1"}, {"file", "../../.bashrc"}},
      "shell.env");
  // The path outside the project is not used: the value lands in the project's own .env and
  // nothing appears in the home folder.
  EXPECT_EQ(zr::testing::read_file(site / ".env"), "A=1\n");
  EXPECT_FALSE(fs::exists(home.home() / ".bashrc"));
}

TEST_F(Project, HistoryRoundTripThroughTheWindowsMessages) {
  zr::testing::write_file(site / ".env", "API_KEY=secret\n");
  // vcs.open reports a project named after its folder, with local storage, no versions and no
  // reason field.
  json vcs = ask({{"type", "vcs.open"}}, "shell.vcs");
  EXPECT_EQ(vcs["project"], "site");
  EXPECT_EQ(vcs["storage"], "local");
  EXPECT_TRUE(vcs["versions"].empty());
  EXPECT_FALSE(vcs.contains("reason"));

  // The caption's surrounding spaces are trimmed before it is saved.
  vcs = ask({{"type", "vcs.save"}, {"message", "  Первая  "}}, "shell.vcs");
  ASSERT_EQ(vcs["versions"].size(), 1u);
  EXPECT_EQ(vcs["versions"][0]["message"], "Первая");
  EXPECT_EQ(vcs["versions"][0]["author"], "user");
  EXPECT_EQ(vcs["note"], "Версия сохранена");
  EXPECT_EQ(ask({{"type", "vcs.save"}, {"message", ""}}, "shell.vcs")["note"],
            "Изменений нет — сохранять нечего");
  // vcs still holds the answer to the first save, because the no-change reply was only checked. So
  // first is the sha of the version captioned Первая.
  std::string first = vcs["versions"][0]["sha"];

  json files = ask({{"type", "vcs.files"}, {"sha", first}}, "shell.vcsFiles");
  EXPECT_EQ(files["files"], json::parse(R"([{"path":"index.html","status":"A"}])"));

  zr::testing::write_file(site / "index.html", "<h1>two</h1>\n");
  vcs = ask({{"type", "vcs.save"}, {"message", "Вторая"}}, "shell.vcs");
  std::string second = vcs["versions"][0]["sha"];
  json diff = ask({{"type", "vcs.diff"}, {"sha", second}, {"file", "index.html"}}, "shell.vcsDiff");
  EXPECT_NE(diff["text"].get<std::string>().find("+<h1>two</h1>"), std::string::npos);

  vcs = ask({{"type", "vcs.restore"}, {"sha", first}}, "shell.vcs");
  EXPECT_EQ(vcs["versions"][0]["author"], "restore");
  EXPECT_EQ(zr::testing::read_file(site / "index.html"), "<h1>one</h1>\n");
  EXPECT_EQ(zr::testing::read_file(site / ".env"), "API_KEY=secret\n");

  // An unknown sha is answered with shell.vcs.error instead of shell.vcsFiles.
  EXPECT_EQ(ask({{"type", "vcs.files"}, {"sha", "zzz"}}, "shell.vcs.error")["text"],
            "нет такой версии");
  // Own storage needs an https address. An http one is refused even though a token is given.
  EXPECT_EQ(
      ask({{"type", "vcs.storage"}, {"storage", "own"}, {"url", "http://x/y.git"}, {"token", "t"}},
          "shell.vcs.error")["text"],
      "Нужен адрес репозитория, начинающийся с https://");
  EXPECT_EQ(ask({{"type", "vcs.storage"},
                 {"storage", "own"},
                 {"url", "https://127.0.0.1:9/me/site.git"},
                 {"token", ""}},
                "shell.vcs.error")["text"],
            "Нужен токен доступа к репозиторию.");

  // A repository with a token: the token goes to the keychain, never into the project.
  std::size_t mark = host->count();
  // Sent directly rather than through ask, because the answer awaited is the shell.vcs that
  // carries a push result under remote.
  host->send({{"type", "vcs.storage"},
              {"storage", "own"},
              {"url", "https://127.0.0.1:9/me/site.git"},
              {"token", "ghp_token123"}});
  json pushed = host->wait_for(
      [](const json& m) { return m.value("type", "") == "shell.vcs" && m.contains("remote"); },
      mark);
  EXPECT_EQ(pushed["storage"], "own");
  EXPECT_EQ(pushed["tokenSaved"], true);
  EXPECT_EQ(pushed["remote"]["state"], "error");  // nothing listens there
  // The token is looked for among all keychain values, since its key name is not asserted.
  bool token_in_keychain = false;
  for (const auto& [key, value] : host->keychain())
    token_in_keychain = token_in_keychain || value == "ghp_token123";
  EXPECT_TRUE(token_in_keychain);
  EXPECT_EQ(host->log().find("ghp_token123"), std::string::npos);
}

TEST_F(Project, DeletionPlansThenRemovesEverythingOfTheProject) {
  zr::testing::write_file(site / "a" / "b.txt", "12345");
  ask({{"type", "rename"}, {"title", "Беседа"}}, "tabs");
  ask({{"type", "shell.envSet"}, {"name", "API_KEY"}, {"value", "v"}, {"file", ".env"}},
      "shell.env");

  // The plan counts three files (index.html, a/b.txt and the .env written above), the one chat
  // renamed above and the single key.
  json plan = ask({{"type", "project.deletePlan"}, {"path", site.string()}}, "shell.deletePlan");
  EXPECT_EQ(plan["name"], "site");
  EXPECT_EQ(plan["files"], 3);
  EXPECT_EQ(plan["chats"], 1);
  EXPECT_EQ(plan["keys"], json::array({"API_KEY"}));
  EXPECT_FALSE(plan.contains("blocked"));

  // The confirmation must match the project name exactly. "Site" differs in case, so the delete is
  // refused and the folder is kept.
  json refused = ask({{"type", "project.delete"}, {"path", site.string()}, {"confirm", "Site"}},
                     "shell.deleteResult");
  EXPECT_EQ(refused["ok"], false);
  EXPECT_TRUE(fs::exists(site));

  std::size_t mark = host->count();
  host->send({{"type", "project.delete"}, {"path", site.string()}, {"confirm", "site"}});
  EXPECT_EQ(host->wait_type("shell.deleteResult", mark)["ok"], true);
  // The folder goes to the recorded Trash, and its keys are gone from the keychain.
  EXPECT_EQ(host->trashed(), std::vector<std::string>{site.string()});
  EXPECT_EQ(keys_held(*host), 0u);
  // Waits for a project list that is empty; it must also name no current project.
  json projects = host->wait_for(
      [](const json& m) { return m.value("type", "") == "shell.projects" && m["items"].empty(); },
      mark);
  EXPECT_EQ(projects["current"], "");
  fs::path data = home.home() / ".local" / "share" / "ri.zorevo.desktop";
  // The deleted project's chats are removed: the conversations folder is empty or absent.
  EXPECT_TRUE(fs::is_empty(data / "conversations") || !fs::exists(data / "conversations"));

  // The home folder itself is never a deletable project.
  host->send({{"type", "shell.openProject"}, {"path", home.home().string()}});
  // Even once opened as a project, the home folder's plan carries blocked.
  json blocked =
      ask({{"type", "project.deletePlan"}, {"path", home.home().string()}}, "shell.deletePlan");
  EXPECT_TRUE(blocked.contains("blocked")) << blocked.dump();
}

}  // namespace
}  // namespace zhost
