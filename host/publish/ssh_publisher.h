#pragma once
// Publishing to the user's own server with the system's OpenSSH client and rsync, argument lists
// only. A site is uploaded beside the live one (hard links to the files that did not change,
// so only changes travel) and put in place with a rename, so a stop at any moment leaves the old
// site whole. An application's sources go into a new release folder, are installed and built
// on the server and go live under pm2 by moving a link (see app_release.h).

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "agent/stop_signal.h"
#include "base/module.h"
#include "publish/ssh_target.h"

namespace zhost::publish {

struct Progress {
  int percent = 0;
  std::string step;
  bool server = false;  // the files are on the server already
};
using OnProgress = std::function<void(const Progress&)>;

struct PublishOutcome {
  enum class End { done, failed, unknown_host, stopped };
  End end = End::failed;
  std::string text;      // why it failed
  int transferred = -1;  // files that travelled, when rsync said
  std::string app;       // the name pm2 runs an application by; empty for a site
  std::string warning;   // published, but something is left for the user
};

struct HostKeys {
  std::vector<std::string> lines;         // as known_hosts stores them
  std::vector<std::string> fingerprints;  // "SHA256:… (ED25519)"
};

struct PublisherSettings {
  std::chrono::milliseconds build_limit{std::chrono::minutes(10)};  // also each step on the server
  std::chrono::milliseconds upload_limit{std::chrono::hours(2)};
  int upload_kbps = 0;  // 0: as fast as the link allows
};

class SshPublisher {
 public:
  SshPublisher(std::filesystem::path home, PublisherSettings settings = {})
      : home_(std::move(home)), settings_(settings) {}

  std::filesystem::path known_hosts() const { return home_ / ".ssh" / "known_hosts"; }

  PublishOutcome publish(const Project& project, const SshTarget& target,
                         const OnProgress& progress, agent::StopSignal& stop) const;

  // The server's host keys as it offers them now, with their fingerprints for the user to
  // compare.
  Result<HostKeys> scan(const SshTarget& target, agent::StopSignal& stop) const;
  // Adds keys the user confirmed to known_hosts.
  Status trust(const HostKeys& keys) const;

 private:
  std::filesystem::path home_;
  PublisherSettings settings_;
};

}  // namespace zhost::publish
