// The preview module driven by the window's messages, with real servers and, for dev servers,
// a real `npm run dev`.
#include "preview/preview_module.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <condition_variable>
#include <thread>

#include "testing/recording_outbox.h"
#include "testing/temp_dir.h"

namespace zhost::preview {
namespace {

using namespace std::chrono_literals;
using zhost::testing::RecordingOutbox;
using zr::testing::TempDir;

const char* const kDevServer = R"(
const http = require('http');
const port = Number(process.env.PORT);
http.createServer((req, res) => {
  res.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
  res.end('<html><head><title>dev</title></head><body>dev page ' + process.env.HOST + '</body></html>');
}).listen(port, '127.0.0.1', () => console.log('ready on http://localhost:' + port + '/'));
)";

// The module reads the current project through a lambda over `current`. switch_to therefore
// updates `current` before telling the module.
class PreviewModuleTest : public ::testing::Test {
 protected:
  // Puts the name in both of the first two fields; the rename check later changes only the second.
  Project project(const zr::testing::TempDir& t, const std::string& name) {
    return Project{name, name, t.path()};
  }
  // `agent` may be null, as in every test here outside DevRepairTest.
  void make_module(SessionOptions options = {}, AgentTasks* agent = nullptr) {
    module = std::make_unique<PreviewModule>(
        out, [this] { return current; }, options, agent);
  }
  void switch_to(const std::optional<Project>& p) {
    current = p;
    module->project_changed(p);
  }
  bool send(const json& m) { return module->handle(m); }
  static std::string get(const std::string& url, int* status = nullptr) {
    httplib::Client c(url.substr(0, url.find('/', 7)));
    c.set_connection_timeout(2);
    auto r = c.Get(url.substr(url.find('/', 7)));
    if (status) *status = r ? r->status : -1;
    return r ? r->body : std::string();
  }

  RecordingOutbox out;
  std::optional<Project> current;
  std::unique_ptr<PreviewModule> module;
};

// With no project, each of the three requests answers with the same idle message. An unknown type,
// a non-object message and a non-string type make handle return false.
TEST_F(PreviewModuleTest, WithoutAProjectThereIsNothingToShow) {
  make_module();
  EXPECT_TRUE(send({{"type", "shell.ready"}}));
  EXPECT_TRUE(send({{"type", "preview"}}));
  EXPECT_TRUE(send({{"type", "shell.siteView"}}));
  const json idle = {{"type", "shell.previewIdle"},
                     {"text", "Он появится, когда агент запустит проект."},
                     {"can", false}};
  EXPECT_EQ(out.all(), (std::vector<json>{idle, idle, idle}));
  EXPECT_FALSE(send({{"type", "shell.listFiles"}}));
  EXPECT_FALSE(send(json::array()));
  EXPECT_FALSE(send({{"type", 5}}));
}

TEST_F(PreviewModuleTest, APlainSiteIsServedQuietlyAsSoonAsItsProjectIsCurrent) {
  zr::testing::TempDir site;
  site.write("index.html", "<html><head></head><body>Привет</body></html>");
  make_module();
  switch_to(project(site, "Сайт"));
  // The server starts on the project switch alone, with no message sent, and that preview carries
  // quiet: true.
  auto shown = out.wait_type("shell.preview");
  ASSERT_FALSE(shown.is_null());
  EXPECT_EQ(shown["quiet"], true);
  const std::string url = shown["url"];
  // The origin is the URL minus its trailing slash.
  EXPECT_EQ(shown["origin"], url.substr(0, url.size() - 1));
  EXPECT_EQ(
      get(url),
      "<html><head><script src=\"/__zezodo/kv.js\"></script></head><body>Привет</body></html>");
  auto info = out.wait_type("shell.serverInfo");
  ASSERT_FALSE(info.is_null());
  EXPECT_EQ(info["dir"], site.path().string());
  EXPECT_EQ(info["running"], true);
  // serverInfo's port is the port in the preview URL.
  EXPECT_EQ("http://127.0.0.1:" + std::to_string(info["port"].get<int>()) + "/", url);

  // The "Сайт" tab and the start button show the same server, the tab without `quiet`.
  const std::size_t mark = out.size();
  send({{"type", "shell.siteView"}});
  send({{"type", "preview"}});
  // Both answers after `mark` must show the same server without `quiet`.
  const auto again = out.of_type("shell.preview", mark);
  ASSERT_EQ(again.size(), 2u);
  for (const auto& m : again) {
    EXPECT_EQ(m["url"], url);
    EXPECT_FALSE(m.contains("quiet"));
  }
}

// One site project, then three others: one with no site, one with a dev script, and one with an
// unreadable package.json. can is true only for the dev script, which is not started by the
// switch.
TEST_F(PreviewModuleTest, AProjectChangeStopsTheOldServerAndTellsWhatTheNewProjectHas) {
  zr::testing::TempDir a, b, c, d;
  a.write("index.html", "a");
  c.write("package.json", R"({"scripts":{"dev":"vite"}})");
  d.write("package.json", "{broken");
  make_module();
  switch_to(project(a, "A"));
  auto shown = out.wait_type("shell.preview");
  ASSERT_FALSE(shown.is_null());
  const std::string old_url = shown["url"];

  struct Case {
    const zr::testing::TempDir* tree;
    const char* name;
    const char* text;
    bool can;
  };
  const Case cases[] = {
      {&b, "B", "В проекте пока нет сайта: ни index.html, ни скрипта dev в package.json.", false},
      {&c, "C", "Нажмите «Запустить проект», чтобы увидеть сайт.", true},
      {&d, "D", "Не удалось прочитать package.json: в файле ошибка.", false},
  };
  for (const auto& k : cases) {
    const std::size_t mark = out.size();
    switch_to(project(*k.tree, k.name));
    const auto sent = out.all();
    // Exactly one message per switch: the new idle state and nothing else.
    ASSERT_EQ(sent.size(), mark + 1) << k.name;
    EXPECT_EQ(
        sent.back(),
        (json{{"type", "shell.previewIdle"}, {"name", k.name}, {"text", k.text}, {"can", k.can}}))
        << k.name;
  }
  // Polls the old URL up to 100 times, 50 ms apart, until it stops answering.
  int status = 0;
  for (int i = 0; i < 100 && status != -1; ++i) {
    get(old_url, &status);
    if (status != -1) std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(status, -1) << "the old project's server still answers";

  // The same project again (a rename, say) leaves a running server alone.
  switch_to(project(a, "A"));
  shown = out.wait_type("shell.preview", out.size() - 1);
  ASSERT_FALSE(shown.is_null());
  const std::size_t mark = out.size();
  // Same folder with a changed second field: no message at all, so the running server is kept.
  switch_to(Project{"A", "A renamed", a.path()});
  EXPECT_EQ(out.size(), mark);
}

TEST_F(PreviewModuleTest, AStoppedServerStaysStoppedUntilTheUserStartsIt) {
  zr::testing::TempDir site;
  site.write("index.html", "x");
  make_module();
  switch_to(project(site, "S"));
  auto info = out.wait_type("shell.serverInfo");
  ASSERT_FALSE(info.is_null());
  const int port = info["port"];

  std::size_t mark = out.size();
  // Stop first reports running false on the same port, then an idle state whose can is true.
  EXPECT_TRUE(send({{"type", "shell.serverStop"}}));
  const json stopped_info = {{"type", "shell.serverInfo"},
                             {"dir", site.path().string()},
                             {"running", false},
                             {"port", port}};
  const json stopped_idle = {
      {"type", "shell.previewIdle"}, {"name", "S"}, {"text", "Сервер остановлен."}, {"can", true}};
  auto sent = out.all();
  EXPECT_EQ(std::vector<json>(sent.begin() + mark, sent.end()),
            (std::vector<json>{stopped_info, stopped_idle}));

  mark = out.size();
  // While stopped, the site tab repeats the idle state without starting the server; only "preview"
  // starts it again.
  send({{"type", "shell.siteView"}});
  EXPECT_EQ(out.all().back(), stopped_idle);
  EXPECT_EQ(out.of_type("shell.preview", mark).size(), 0u);

  send({{"type", "preview"}});
  auto shown = out.wait_type("shell.preview", mark);
  ASSERT_FALSE(shown.is_null());
  // A page with neither head nor html gets the tag at the very start.
  EXPECT_EQ(get(shown["url"]), "<script src=\"/__zezodo/kv.js\"></script>x");
}

TEST_F(PreviewModuleTest, TheLogOfAPlainSiteIsItsRequestsStreamedWhileWatched) {
  zr::testing::TempDir site;
  site.write("index.html", "x");
  make_module();
  switch_to(project(site, "S"));
  auto shown = out.wait_type("shell.preview");
  ASSERT_FALSE(shown.is_null());
  const std::string url = shown["url"];
  // Watching first sends a reset message naming the site URL, then one log line per request.
  EXPECT_TRUE(send({{"type", "shell.serverWatch"}, {"on", true}}));
  auto caught_up = out.wait_type("shell.serverLog");
  ASSERT_FALSE(caught_up.is_null());
  EXPECT_EQ(caught_up["reset"], true);
  EXPECT_EQ(caught_up["text"], "Сайт проекта: " + url + "\n");

  std::size_t mark = out.size();
  get(url + "missing");
  auto line = out.wait_type("shell.serverLog", mark);
  ASSERT_FALSE(line.is_null());
  // The 404 status is coloured with a red escape.
  EXPECT_NE(line["text"].get<std::string>().find("GET /missing \x1b[31m404"), std::string::npos);

  send({{"type", "shell.serverWatch"}, {"on", false}});
  mark = out.size();
  get(url);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(out.of_type("shell.serverLog", mark).size(), 0u);
}

// ---- dev servers ----

class DevPreviewTest : public PreviewModuleTest {
 protected:
  void SetUp() override {
    // Dev server tests need npm and are skipped without it.
    if (std::system("npm --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "npm is not installed";
  }
};

TEST_F(DevPreviewTest, NpmRunDevIsStartedWaitedForAndPassedThroughTheIntermediary) {
  zr::testing::TempDir app;
  app.write("package.json", R"({"scripts":{"dev":"node server.js"}})");
  app.write("server.js", kDevServer);
  make_module();
  switch_to(project(app, "App"));
  EXPECT_TRUE(send({{"type", "preview"}}));

  auto starting = out.wait_type("shell.previewStatus");
  ASSERT_FALSE(starting.is_null());
  // The starting status names the command being run.
  EXPECT_EQ(
      starting,
      (json{{"type", "shell.previewStatus"}, {"state", "starting"}, {"text", "npm run dev"}}));
  auto info = out.wait_type("shell.serverInfo");
  ASSERT_FALSE(info.is_null());
  EXPECT_EQ(info["running"], true);
  ASSERT_TRUE(info.contains("pid"));
  const int dev_port = info["port"];
  const pid_t pid = info["pid"];

  auto shown = out.wait_type("shell.preview");
  ASSERT_FALSE(shown.is_null());
  EXPECT_EQ(shown["origin"], "http://localhost:" + std::to_string(dev_port));
  EXPECT_FALSE(shown.contains("quiet"));
  EXPECT_EQ(get(shown["url"]),
            "<html><head><script src=\"/__zezodo/kv.js\"></script><title>dev</title></head>"
            "<body>dev page 127.0.0.1</body></html>");

  // The log tab catches up with the command and the server's own words.
  send({{"type", "shell.serverWatch"}, {"on", true}});
  // Waits for the log message holding the server's ready line. The same caught-up text must also
  // hold the command line with its PORT.
  auto log = out.wait_type("shell.serverLog", 0, [](const json& m) {
    return m.value("text", "").find("ready on http://localhost:") != std::string::npos;
  });
  ASSERT_FALSE(log.is_null());
  EXPECT_NE(
      log["text"].get<std::string>().find("$ npm run dev  (PORT=" + std::to_string(dev_port) + ")"),
      std::string::npos);

  // A restart is a new process on a new port; the old one is gone.
  std::size_t mark = out.size();
  send({{"type", "shell.serverRestart"}});
  auto restarting = out.wait_type("shell.previewStatus", mark);
  ASSERT_FALSE(restarting.is_null());
  EXPECT_EQ(restarting["state"], "restarting");
  shown = out.wait_type("shell.preview", mark);
  ASSERT_FALSE(shown.is_null());
  EXPECT_NE(get(shown["url"]).find("dev page"), std::string::npos);
  // kill with signal 0 only probes the pid; this polls up to about 5 s for the first process to
  // go.
  for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_NE(::kill(pid, 0), 0) << "the first dev server outlived its restart";

  // Ending the host ends the dev server.
  info = out.wait_type("shell.serverInfo", mark,
                       [](const json& m) { return m["running"] == true && m.contains("pid"); });
  // The serverInfo after `mark` that is running and has a pid belongs to the restarted process.
  ASSERT_FALSE(info.is_null());
  const pid_t second = info["pid"];
  module->shutdown();
  // Checked with no polling, so the dev process must already be gone when shutdown returns.
  EXPECT_NE(::kill(second, 0), 0);
}

TEST_F(DevPreviewTest, ADevServerThatFailsSaysWhyAndOffersARetry) {
  struct Case {
    const char* name;
    const char* script;
    bool modules;
    SessionOptions options;
    std::string text;
  };
  // Without a node_modules folder the failure names the missing dependencies. The 1 s option
  // shortens the wait for an answer, and the message cites that limit.
  const Case cases[] = {
      {"exits at once",
       "node -e \"process.exit(3)\"",
       true,
       {},
       "Сервер разработки завершился с кодом 3. Подробности — во вкладке «Сервер» терминала."},
      {"dependencies missing",
       "vite",
       false,
       {},
       "Зависимости проекта не установлены: выполните «npm install» в папке проекта и попробуйте "
       "снова."},
      {"never listens",
       "node -e \"setTimeout(() => {}, 30000)\"",
       true,
       {"npm run dev", 1s},
       "Сервер разработки не ответил за 1 с. Подробности — во вкладке «Сервер» терминала."},
  };
  for (const auto& c : cases) {
    zr::testing::TempDir app;
    // The script passes through json dump so that its quotes are escaped inside package.json.
    app.write("package.json", std::string(R"({"scripts":{"dev":)") + json(c.script).dump() + "}}");
    if (c.modules) app.write("node_modules/.keep", "");
    make_module(c.options);
    switch_to(project(app, c.name));
    const std::size_t mark = out.size();
    send({{"type", "preview"}});
    auto failed = out.wait_type("shell.previewStatus", mark,
                                [](const json& m) { return m["state"] == "failed"; });
    ASSERT_FALSE(failed.is_null()) << c.name;
    EXPECT_EQ(failed["text"], c.text) << c.name;
    // Destroying the module ends its dev process before the next case builds a new one.
    module.reset();
  }
}

TEST_F(DevPreviewTest, ADevServerThatStopsAfterStartingIsReported) {
  zr::testing::TempDir app;
  app.write("package.json", R"({"scripts":{"dev":"node server.js"}})");
  // The server answers first and then exits with 7 after 1.5 s. The report must come after the
  // preview was shown, together with running false.
  app.write("server.js", std::string(kDevServer) + "setTimeout(() => process.exit(7), 1500);\n");
  make_module();
  switch_to(project(app, "App"));
  send({{"type", "preview"}});
  ASSERT_FALSE(out.wait_type("shell.preview").is_null());
  auto failed =
      out.wait_type("shell.previewStatus", 0, [](const json& m) { return m["state"] == "failed"; });
  ASSERT_FALSE(failed.is_null());
  EXPECT_EQ(failed["text"],
            "Сервер разработки остановился (код 7). Подробности — во вкладке «Сервер» терминала.");
  auto info =
      out.wait_type("shell.serverInfo", 0, [](const json& m) { return m["running"] == false; });
  ASSERT_FALSE(info.is_null());
}

// ---- repairs by the agent ----

// Takes the repair tasks it is handed, or refuses them as the test says; the test ends them.
class FakeAgent : public AgentTasks {
 public:
  // Each task is recorded even when refused, so count() includes refusals. Returning `takes` false
  // stands for a busy agent.
  bool start_task(HostTask task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    changed_.notify_all();
    return takes;
  }
  // Waits up to 20 s for the task at index n, counted from 0; nullopt on timeout.
  std::optional<HostTask> task(std::size_t n) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, 20s, [&] { return tasks_.size() > n; })) return std::nullopt;
    return tasks_[n];
  }
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return tasks_.size();
  }
  std::atomic<bool> takes{true};

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<HostTask> tasks_;
};

// Fails with code 3 until the file fixed.txt is there.
const std::string kBrokenUntilFixed =
    "if (!require('fs').existsSync('fixed.txt')) {\n"
    "  console.error('\\x1b[31mОшибка: нет файла fixed.txt\\x1b[0m');\n"
    "  process.exit(3);\n"
    "}\n" +
    std::string(kDevServer);

class DevRepairTest : public DevPreviewTest {
 protected:
  // The node_modules placeholder makes the failure exit code 3 rather than missing dependencies.
  void start_broken() {
    app.write("package.json", R"({"scripts":{"dev":"node server.js"}})");
    app.write("node_modules/.keep", "");
    app.write("server.js", kBrokenUntilFixed);
    make_module({}, &agent);
    switch_to(project(app, "App"));
    send({{"type", "preview"}});
  }
  // The module goes before the agent it may still ask.
  void TearDown() override { module.reset(); }
  std::optional<json> state(const std::string& name, std::size_t from) {
    json m = out.wait_type("shell.previewStatus", from,
                           [&](const json& m) { return m["state"] == name; });
    return m.is_null() ? std::nullopt : std::optional<json>(m);
  }
  // Every previewStatus state since `from`, in order, without waiting.
  std::vector<std::string> states(std::size_t from = 0) {
    std::vector<std::string> got;
    for (const json& m : out.of_type("shell.previewStatus", from)) got.push_back(m["state"]);
    return got;
  }

  zr::testing::TempDir app;
  FakeAgent agent;
};

const char* const kFailedText =
    "Сервер разработки завершился с кодом 3. Подробности — во вкладке «Сервер» терминала.";

TEST_F(DevRepairTest, AFailedStartGoesToTheAgentAndTheRepairedServerStartsAgain) {
  start_broken();
  auto fixing = state("fixing", 0);
  ASSERT_TRUE(fixing);
  // The fixing text is built from the command and the exit code 3.
  EXPECT_EQ((*fixing)["text"], fixing_text("npm run dev", 3));
  EXPECT_EQ(states(), (std::vector<std::string>{"starting", "fixing"}))
      << "the failure is not shown while the agent works on it";

  auto task = agent.task(0);
  ASSERT_TRUE(task);
  EXPECT_EQ(task->project.root, app.path());
  // `text` does not depend on the log, so an empty log gives the same text; the log travels in
  // `quoted`.
  EXPECT_EQ(task->text, repair_task("npm run dev", 3, "").text);
  EXPECT_NE(task->quoted.find("Ошибка: нет файла fixed.txt"), std::string::npos) << task->quoted;
  EXPECT_EQ(task->quoted.find('\x1b'), std::string::npos) << "colours are dropped";

  // A window loaded meanwhile, and the start button, see the agent still at work.
  std::size_t mark = out.size();
  send({{"type", "shell.ready"}});
  send({{"type", "preview"}});
  // Both a fresh window and the start button get "fixing" again rather than a new start.
  EXPECT_EQ(states(mark), (std::vector<std::string>{"fixing", "fixing"}));

  // fixed.txt must exist before the end is told, so that the restart succeeds.
  app.write("fixed.txt", "");
  mark = out.size();
  task->ended(false);
  ASSERT_TRUE(state("restarting", mark));
  auto shown = out.wait_type("shell.preview", mark);
  ASSERT_FALSE(shown.is_null());
  EXPECT_FALSE(shown.contains("quiet"));
  EXPECT_NE(get(shown["url"]).find("dev page"), std::string::npos);
  EXPECT_EQ(agent.count(), 1u);
}

TEST_F(DevRepairTest, OneRepairPerStartAndTheUsersStopEndsIt) {
  start_broken();
  auto first = agent.task(0);
  ASSERT_TRUE(first);
  ASSERT_TRUE(state("fixing", 0));

  // Not repaired: started again, it fails for good.
  std::size_t mark = out.size();
  // fixed.txt is never written, so the restart fails with code 3 and is reported instead of
  // repaired again.
  first->ended(false);
  auto failed = state("failed", mark);
  ASSERT_TRUE(failed);
  EXPECT_EQ((*failed)["text"], kFailedText);
  EXPECT_EQ(states(mark), (std::vector<std::string>{"restarting", "failed"}));
  EXPECT_EQ(agent.count(), 1u) << "no second repair";

  // "Попробовать снова" allows one more; the user stops that one: the failure stands.
  mark = out.size();
  // The user's retry resets the rules, which allows one more repair.
  send({{"type", "preview"}});
  auto second = agent.task(1);
  ASSERT_TRUE(second);
  ASSERT_TRUE(state("fixing", mark));
  const std::size_t before_stop = out.size();
  second->ended(true);
  failed = state("failed", before_stop);
  ASSERT_TRUE(failed);
  EXPECT_EQ((*failed)["text"], kFailedText);
  // Waits 300 ms for a restart that must not come.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(states(before_stop), (std::vector<std::string>{"failed"})) << "no restart";
  EXPECT_EQ(agent.count(), 2u);

  // An end that comes after the user moved on changes nothing.
  mark = out.size();
  // The first task's end is stale after the retry, so no status follows.
  first->ended(false);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(states(mark), std::vector<std::string>{});
}

TEST_F(DevRepairTest, ABusyAgentOrAServerThatNeverAnswersIsReportedAsBefore) {
  // The agent refuses, so the failure is shown at once, although the task was still asked for.
  agent.takes = false;
  start_broken();
  auto failed = state("failed", 0);
  ASSERT_TRUE(failed);
  EXPECT_EQ((*failed)["text"], kFailedText);
  EXPECT_EQ(states(), (std::vector<std::string>{"starting", "failed"}));
  EXPECT_EQ(agent.count(), 1u) << "asked, and it said no";

  // No exit code to repair: a server that never answers is only reported.
  zr::testing::TempDir silent;
  silent.write("package.json", R"({"scripts":{"dev":"node -e \"setTimeout(() => {}, 30000)\""}})");
  silent.write("node_modules/.keep", "");
  FakeAgent other;
  // The silent server has no exit code to repair, so its failure never reaches the agent.
  make_module({"npm run dev", 1s}, &other);
  switch_to(project(silent, "Silent"));
  const std::size_t mark = out.size();
  send({{"type", "preview"}});
  ASSERT_TRUE(state("failed", mark));
  EXPECT_EQ(other.count(), 0u);
  // `other` is local and is destroyed before TearDown, so the module that may still call it goes
  // first.
  module.reset();
}

}  // namespace
}  // namespace zhost::preview
