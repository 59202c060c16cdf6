/*
 * Provides the test helpers behind SshdServer: picking a free loopback port, generating
 * passwordless ed25519 keys with ssh-keygen, and running a real /usr/sbin/sshd. The constructor
 * writes a host key, authorized_keys and sshd_config into `dir_`, forks sshd in the foreground,
 * and polls until the port answers with an SSH banner. Any failure leaves a Russian reason in
 * `problem_` instead of throwing. The destructor ends the server's process group.
 */
#include "sshd_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "agent/command_runner.h"

namespace zhost::publish::test {

namespace fs = std::filesystem;

namespace {

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Binds port 0 so the kernel chooses a free port, reads it back, and closes the socket; the port
// is only free at that moment. Returns 0 if binding or reading it fails.
int free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

namespace {

// The server answers with its SSH banner once it listens.
bool greets(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    char buf[8] = {};
    // MSG_WAITALL waits for all four bytes, so a partial read cannot count as the banner.
    ok = ::recv(fd, buf, 4, MSG_WAITALL) == 4 && std::string(buf, 4) == "SSH-";
  }
  ::close(fd);
  return ok;
}

}  // namespace

// An empty `-N` gives no passphrase, and any existing key at `path` is treated by ssh-keygen as it
// sees fit; only exit code 0 counts as success.
bool make_key(const fs::path& path) {
  fs::create_directories(path.parent_path());
  agent::StopSignal stop;
  auto r = agent::run_program(
      {"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "zr-test", "-f", path.string()},
      path.parent_path(), {}, [](std::string_view) {}, stop);
  return r.exit_code == 0;
}

SshdServer::SshdServer(const fs::path& dir, const fs::path& client_key, const fs::path& path_first)
    : dir_(dir) {
  const fs::path sshd = "/usr/sbin/sshd";
  if (::access(sshd.c_str(), X_OK) != 0) {
    problem_ = "нет /usr/sbin/sshd (пакет openssh-server)";
    return;
  }
  std::error_code ec;
  fs::create_directories(dir_, ec);
  fs::create_directories("/run/sshd", ec);  // sshd's privilege-separation folder
  if (!make_key(dir_ / "host_ed25519") || !make_key(client_key)) {
    problem_ = "ssh-keygen не сработал";
    return;
  }
  // Only the client key's public half is authorised.
  std::ofstream(dir_ / "authorized_keys") << read_all(client_key.string() + ".pub");
  // The port is chosen before the config is written and is passed to sshd with -p.
  port_ = free_port();
  std::ofstream(dir_ / "sshd_config")
      << "ListenAddress 127.0.0.1\n"
      << "HostKey " << (dir_ / "host_ed25519").string() << "\n"
      << "AuthorizedKeysFile " << (dir_ / "authorized_keys").string() << "\n"
      << "PidFile none\n"
      << "PermitRootLogin prohibit-password\n"
      << "PasswordAuthentication no\n"
      << "KbdInteractiveAuthentication no\n"
      << "StrictModes no\n"
      << "UsePAM no\n";
  // SetEnv puts `path_first` ahead of the system folders in PATH of every server session.
  if (!path_first.empty())
    std::ofstream(dir_ / "sshd_config", std::ios::app)
        << "SetEnv PATH=" << path_first.string() << ":/usr/local/bin:/usr/bin:/bin\n";
  const std::string config = (dir_ / "sshd_config").string(), port = std::to_string(port_),
                    log = (dir_ / "sshd.log").string();
  pid_ = ::fork();
  if (pid_ == 0) {
    ::setpgid(0, 0);
    FILE* out = std::freopen(log.c_str(), "w", stderr);
    (void)out;
    ::execl(sshd.c_str(), sshd.c_str(), "-D", "-e", "-f", config.c_str(), "-p", port.c_str(),
            nullptr);
    // Reached only if exec fails.
    _exit(127);
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!greets(port_)) {
    int status = 0;
    // A child that already exited means sshd refused to start; clearing `pid_` keeps the
    // destructor from signalling a reaped pid.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      problem_ = "sshd не запустился: " + read_all(log);
      return;
    }
    if (std::chrono::steady_clock::now() > until) {
      problem_ = "sshd не ответил за минуту";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

SshdServer::~SshdServer() {
  // Only a started and still-owned server is signalled and reaped.
  if (pid_ > 0) {
    ::kill(-pid_, SIGTERM);
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::string SshdServer::known_hosts_line() const {
  std::string pub = read_all(dir_ / "host_ed25519.pub");
  // For "ssh-ed25519 KEY zr-test\n" this keeps "ssh-ed25519 KEY", which drops the comment along
  // with the trailing newline.
  pub = pub.substr(0, pub.find_last_of(' '));  // without the comment
  // A port other than 22 is written in known_hosts as "[host]:port".
  return "[127.0.0.1]:" + std::to_string(port_) + " " + pub + "\n";
}

}  // namespace zhost::publish::test
