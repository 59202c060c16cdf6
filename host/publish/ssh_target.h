#pragma once
// The user's own server as the SSH form gives it, checked before anything runs: a host name
// that could pass for an option, a key outside the home folder or a site folder that would
// replace the server's root is refused with a Russian text.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/module.h"

namespace zhost::publish {

struct SshTarget {
  std::string host;
  std::string user = "root";
  int port = 22;
  std::optional<std::filesystem::path> key;  // none: the usual keys of ~/.ssh
  std::string remote_path;                   // without a trailing "/"
};

// `t` is the `target` of `publish.ssh`; `home` the user's home folder.
Result<SshTarget> ssh_target_from(const json& t, const std::filesystem::path& home);

// The form of `publish.state`'s `ssh`, for the next opening of the dialog.
json ssh_target_json(const SshTarget& t);

// The alias the ssh configuration below names the server by.
inline constexpr const char* kSshAlias = "zr-publish";

// An ssh configuration for this server alone: host keys checked against `known_hosts` and
// never accepted on the way, no password or passphrase prompts, and only the chosen keys (or
// those of ~/.ssh) offered. Given to ssh with -F, so no path ever goes through a command line.
std::string ssh_config_text(const SshTarget& t, const std::filesystem::path& home,
                            const std::filesystem::path& known_hosts);

// How known_hosts names this server: "host", or "[host]:port" on another port than 22.
std::string known_hosts_name(const SshTarget& t);

}  // namespace zhost::publish
