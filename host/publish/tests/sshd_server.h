#pragma once
// A real OpenSSH server for one test: its own host key, an authorised key for the user running
// the test, listening on a free loopback port, ended with the test.

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace zhost::publish::test {

class SshdServer {
 public:
  // `dir` holds the server's files; `client_key` gets a new key pair the server accepts.
  // `path_first` comes first in PATH of the server's sessions, for stand-ins of the server's
  // programs.
  SshdServer(const std::filesystem::path& dir, const std::filesystem::path& client_key,
             const std::filesystem::path& path_first = {});
  ~SshdServer();
  // Empty when the server is up; else why not (no sshd on this machine, say).
  const std::string& problem() const { return problem_; }
  int port() const { return port_; }
  // The line known_hosts needs for this server.
  std::string known_hosts_line() const;

 private:
  std::filesystem::path dir_;
  std::string problem_;
  int port_ = 0;
  pid_t pid_ = -1;
};

// A loopback port nobody listens on at the moment of asking.
int free_port();

// Makes a key pair without a passphrase at `path` (and `path`.pub).
bool make_key(const std::filesystem::path& path);

}  // namespace zhost::publish::test
