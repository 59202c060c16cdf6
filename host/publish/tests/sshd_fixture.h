/*
 * Runs each publishing test against a real sshd on a free loopback port, with the "server" side
 * being folders of this same machine. SetUp starts an SshdServer whose sessions search `bin()`
 * first in PATH, and skips the test when no server could start. It then trusts the server's host
 * key through known_hosts and writes a small project, including files that must never be
 * published. `target` turns the default JSON from `target_json`, with any overrides, into an
 * SshTarget, and `publish` runs one SshPublisher with a stop signal that never fires.
 */
#pragma once
// Publishing against a real sshd on a loopback port: the "server" is a folder of this machine,
// and the server's sessions find stand-ins from `bin()` first in PATH.
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>

#include "publish/ssh_publisher.h"
#include "sshd_server.h"
#include "testing/temp_home.h"

namespace zhost::publish::test {

namespace fs = std::filesystem;
using zr::testing::TempHome;

// The login name of the running user, falling back to "root" when the passwd lookup finds no
// entry.
inline std::string me() {
  const passwd* pw = ::getpwuid(::getuid());
  return pw ? pw->pw_name : "root";
}

class SshdPublish : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<SshdServer>(home_.outside() / "sshd",
                                           home_.home() / ".ssh" / "id_ed25519", bin());
    // Every later step needs a listening server, so a test without one is skipped and its reason
    // is shown.
    if (!server_->problem().empty()) GTEST_SKIP() << server_->problem();
    // Writing the host key into known_hosts up front lets publications go through without the
    // unknown-host question.
    zr::testing::write_file(home_.home() / ".ssh" / "known_hosts", server_->known_hosts_line());
    project_ = Project{"p1", "site", home_.home() / "Zezodo" / "site"};
    for (const char* f : {"index.html", "css/a.css"})
      zr::testing::write_file(project_.root / f, std::string("v1 ") + f);
    // These last three files are the ones the tests expect never to reach the server.
    zr::testing::write_file(project_.root / ".env", "SECRET=1");
    zr::testing::write_file(project_.root / "node_modules" / "x.js", "x");
    zr::testing::write_file(project_.root / "exports" / "снимок.png", "x");
  }

  json target_json(const fs::path& remote) const {
    return {{"host", "127.0.0.1"},
            {"user", me()},
            {"port", server_->port()},
            {"remotePath", remote.string()}};
  }
  // Keys in `extra` overwrite the defaults, so a case can swap only `keyPath` or `port`; a target
  // that does not parse records a test failure and yields a default SshTarget.
  SshTarget target(const fs::path& remote, json extra = json::object()) const {
    json t = target_json(remote);
    t.update(extra);
    auto r = ssh_target_from(t, home_.home());
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? r.value() : SshTarget{};
  }
  // The StopSignal is never stopped here; progress is recorded only when `seen` is given.
  PublishOutcome publish(const SshTarget& t, std::vector<Progress>* seen = nullptr,
                         PublisherSettings settings = {}) {
    agent::StopSignal stop;
    return SshPublisher(home_.home(), settings)
        .publish(
            project_, t,
            [&](const Progress& p) {
              if (seen) seen->push_back(p);
            },
            stop);
  }
  // Lies outside the temporary home, under `srv`, and stands for a path on the server.
  fs::path server_side(const std::string& name) const { return home_.outside() / "srv" / name; }
  fs::path bin() const { return home_.outside() / "bin"; }

  TempHome home_;
  std::unique_ptr<SshdServer> server_;
  Project project_;
};

}  // namespace zhost::publish::test
