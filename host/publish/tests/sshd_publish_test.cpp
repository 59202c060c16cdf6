// A static site published against a real sshd.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <memory>
#include <random>
#include <thread>

#include "agent/command_runner.h"
#include "agent_fixture.h"
#include "publish/publish_module.h"
#include "publish/ssh_publisher.h"
#include "sshd_fixture.h"
#include "testing/temp_home.h"

namespace zhost::publish {
namespace {

namespace fs = std::filesystem;
using agent::StopSignal;
using test::SshdPublish;
using zr::testing::TempHome;

// Returns 0 when stat fails, so a missing file never matches an existing inode.
ino_t inode(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

void write_random(const fs::path& p, std::size_t bytes) {
  // A fixed seed makes the same bytes on each run.
  std::mt19937 gen(7);
  std::string data(bytes, '\0');
  for (auto& c : data) c = static_cast<char>(gen());
  zr::testing::write_file(p, data);
}

// Two publications of one site: the first sends everything allowed, and the second sends only the
// changed file.
TEST_F(SshdPublish, AStaticSiteArrivesAndTheSecondTimeOnlyWhatChanged) {
  const fs::path site = server_side("site");
  std::vector<Progress> seen;
  auto first = publish(target(site), &seen);
  ASSERT_EQ(first.end, PublishOutcome::End::done) << first.text;
  EXPECT_EQ(zr::testing::read_file(site / "index.html"), "v1 index.html");
  EXPECT_EQ(zr::testing::read_file(site / "css" / "a.css"), "v1 css/a.css");
  for (const char* never : {".env", "node_modules", "exports"})
    EXPECT_FALSE(fs::exists(site / never)) << never;
  // Only index.html and css/a.css count, because the three excluded entries written in SetUp must
  // not travel.
  EXPECT_EQ(first.transferred, 2);
  ASSERT_FALSE(seen.empty());
  // Progress percentages must never go down.
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].percent, seen[i - 1].percent);
  EXPECT_TRUE(seen.back().server);

  const ino_t css = inode(site / "css" / "a.css");
  zr::testing::write_file(project_.root / "index.html", "v2");
  auto second = publish(target(site));
  ASSERT_EQ(second.end, PublishOutcome::End::done) << second.text;
  EXPECT_EQ(second.transferred, 1);
  EXPECT_EQ(zr::testing::read_file(site / "index.html"), "v2");
  // The unchanged file did not travel: the new version links to the old one's copy.
  EXPECT_EQ(inode(site / "css" / "a.css"), css);
  // The publisher's side folders, named after the site plus these suffixes, must be gone once a
  // publication is done.
  EXPECT_FALSE(fs::exists(site.string() + ".zr-new"));
  EXPECT_FALSE(fs::exists(site.string() + ".zr-old"));
}

// Each case has to fail with the given Russian text and leave no site folder behind.
TEST_F(SshdPublish, AWrongKeyOrARefusedConnectionFailsInRussian) {
  ASSERT_TRUE(test::make_key(home_.home() / "other" / "key"));
  const int nobody = test::free_port();  // a port where nobody listens
  struct Case {
    json extra;
    std::string text;
  } cases[] = {
      {{{"keyPath", (home_.home() / "other" / "key").string()}}, "Сервер не принял ключ"},
      {{{"port", nobody}}, "Сервер отказал в соединении"},
  };
  for (const auto& c : cases) {
    auto r = publish(target(server_side("site"), c.extra));
    EXPECT_EQ(r.end, PublishOutcome::End::failed) << c.extra.dump();
    EXPECT_NE(r.text.find(c.text), std::string::npos) << r.text;
    EXPECT_FALSE(fs::exists(server_side("site")));
  }
}

// Without known_hosts, publish stops and asks without writing any file. `scan` then fetches the
// server's keys, and once they are trusted a second publish succeeds.
TEST_F(SshdPublish, AnUnknownHostKeyIsAskedAboutNeverTaken) {
  fs::remove(home_.home() / ".ssh" / "known_hosts");
  const SshTarget t = target(server_side("site"));
  auto r = publish(t);
  EXPECT_EQ(r.end, PublishOutcome::End::unknown_host);
  EXPECT_FALSE(fs::exists(home_.home() / ".ssh" / "known_hosts"));
  EXPECT_FALSE(fs::exists(server_side("site")));

  StopSignal stop;
  SshPublisher publisher(home_.home());
  auto keys = publisher.scan(t, stop);
  ASSERT_TRUE(keys.ok()) << keys.error();
  ASSERT_FALSE(keys.value().fingerprints.empty());
  agent::CommandOutcome expected = agent::run_program(
      {"ssh-keygen", "-l", "-f", (home_.outside() / "sshd" / "host_ed25519.pub").string()},
      home_.home(), {}, [](std::string_view) {}, stop);
  // The first word of the first scanned fingerprint has to appear in ssh-keygen's own listing of
  // the server's public host key.
  const std::string fp =
      keys.value().fingerprints[0].substr(0, keys.value().fingerprints[0].find(' '));
  EXPECT_NE(expected.output.find(fp), std::string::npos) << expected.output;
  ASSERT_TRUE(publisher.trust(keys.value()).ok());
  auto again = publish(t);
  EXPECT_EQ(again.end, PublishOutcome::End::done) << again.text;
}

// Stopping while files upload leaves the published v1 site as it was, and a later publication
// still completes.
TEST_F(SshdPublish, AStopDuringTheUploadLeavesTheOldSiteWhole) {
  const fs::path site = server_side("site");
  ASSERT_EQ(publish(target(site)).end, PublishOutcome::End::done);
  zr::testing::write_file(project_.root / "index.html", "v2");
  write_random(project_.root / "big.bin", 4 * 1024 * 1024);

  std::mutex m;
  std::condition_variable cv;
  bool uploading = false;
  StopSignal stop;
  PublisherSettings slow;
  // 4 * 1024 * 1024 bytes is 4096 KiB, and at 256 per second that takes about 16 s, which leaves
  // time to stop mid-upload.
  slow.upload_kbps = 256;  // about 16 s for the big file
  PublishOutcome outcome;
  std::thread run([&] {
    outcome = SshPublisher(home_.home(), slow)
                  .publish(
                      project_, target(site),
                      [&](const Progress& p) {
                        // Only a step that begins with the upload text counts, because rfind at
                        // position 0 is a prefix test.
                        if (p.step.rfind("Загружаю файлы на сервер:", 0) != 0) return;
                        std::lock_guard lock(m);
                        uploading = true;
                        cv.notify_all();
                      },
                      stop);
  });
  {
    std::unique_lock lock(m);
    // Stop is sent only after the upload has begun; a two-minute wait guards against a hang.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(120), [&] { return uploading; }));
  }
  stop.stop();
  run.join();
  EXPECT_EQ(outcome.end, PublishOutcome::End::stopped);
  EXPECT_EQ(zr::testing::read_file(site / "index.html"), "v1 index.html");
  // The stopped run must not have swapped in a new version.
  EXPECT_FALSE(fs::exists(site / "big.bin"));

  // The next publication clears what the stopped one left.
  fs::remove(project_.root / "big.bin");
  auto next = publish(target(site));
  ASSERT_EQ(next.end, PublishOutcome::End::done) << next.text;
  EXPECT_EQ(zr::testing::read_file(site / "index.html"), "v2");
}

// Folder names full of shell syntax must publish to exactly that path, and none of their embedded
// commands may run on either side.
TEST_F(SshdPublish, HostileFolderNamesStayNames) {
  const fs::path srv = server_side("");
  const fs::path remote_home = ::getpwuid(::getuid())->pw_dir;
  for (const std::string name :
       {"it's a site; touch pwned", "$(touch pwned) `touch pwned` \"q\"", "a\\b *"}) {
    const fs::path site = srv / name;
    auto r = publish(target(site));
    ASSERT_EQ(r.end, PublishOutcome::End::done) << name << ": " << r.text;
    EXPECT_EQ(zr::testing::read_file(site / "index.html"), "v1 index.html") << name;
  }
  // A `pwned` file in any folder a shell might run in would show that a name was executed.
  for (const fs::path& where : {srv, remote_home, home_.home(), project_.root})
    EXPECT_FALSE(fs::exists(where / "pwned")) << where;
}

// The module flow: it asks about an unknown host key, publishes after acceptance, reports its
// state, refuses a bad target with a reason, and passes a fix request on to the callback.
TEST_F(SshdPublish, TheModuleAsksAboutTheHostKeyThenPublishesAndRemembers) {
  fs::remove(home_.home() / ".ssh" / "known_hosts");
  agent::testing::RecordingOutbox out;
  agent::testing::FakeWorkspace workspace(home_.home().parent_path());
  // The module publishes the workspace's current project, not `project_`, so its own index.html
  // tells the two apart.
  zr::testing::write_file(workspace.current_project()->root / "index.html", "module");
  std::vector<std::string> asked;
  PublishSettings settings;
  settings.site_check_limit = std::chrono::seconds(1);
  PublishModule module(
      out, workspace, home_.outside() / "publish.json",
      [&](const std::string& task) { asked.push_back(task); }, settings);
  const fs::path site = server_side("module site");
  // Waits up to two minutes for a `publish.event` of the given type and yields null when none
  // arrives.
  auto ev_of = [&](const char* type) {
    return out.wait_for(
        [&](const json& m) { return m["type"] == "publish.event" && m["ev"]["type"] == type; },
        std::chrono::seconds(120));
  };

  ASSERT_TRUE(module.handle({{"type", "publish.ssh"}, {"target", target_json(site)}}));
  json key = ev_of("hostKey");
  ASSERT_FALSE(key.is_null());
  EXPECT_EQ(key["ev"]["host"], "[127.0.0.1]:" + std::to_string(server_->port()));
  EXPECT_NE(key["ev"]["fingerprints"][0].get<std::string>().find("SHA256:"), std::string::npos);
  // Nothing is published while the host key is still unanswered.
  EXPECT_FALSE(fs::exists(site));

  module.handle({{"type", "publish.hostKey"}, {"accept", true}});
  json done = ev_of("done");
  ASSERT_FALSE(done.is_null());
  EXPECT_EQ(done["ev"]["url"], "http://127.0.0.1/");
  EXPECT_EQ(zr::testing::read_file(site / "index.html"), "module");

  module.handle({{"type", "publish.open"}});
  json state = out.wait_type("publish.state");
  ASSERT_FALSE(state.is_null());
  EXPECT_EQ(state["ssh"]["remotePath"], site.string());
  EXPECT_EQ(state["last"]["type"], "done");
  EXPECT_FALSE(state.contains("running"));

  // A target the form cannot send runs nothing and says why.
  module.handle(
      {{"type", "publish.ssh"}, {"target", {{"host", "-oProxyCommand=x"}, {"remotePath", "/x"}}}});
  json refused = ev_of("failed");
  EXPECT_NE(refused["ev"]["text"].get<std::string>().find("«-»"), std::string::npos);

  module.handle({{"type", "publish.fix"}, {"log", "Ошибка сборки: нет файла"}});
  // `publish.fix` hands its log to the callback exactly once.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("Ошибка сборки: нет файла"), std::string::npos);
  module.shutdown();
}

}  // namespace
}  // namespace zhost::publish
