#include "preview/port_probe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <regex>

#include "core/cloexec_fd.h"

namespace zhost::preview {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool connects(const sockaddr* addr, socklen_t len, int family) {
  Fd s(zr::socket_cloexec(family, SOCK_STREAM, 0, true));
  if (s.get() < 0) return false;
  // A connect still in progress is waited on for at most 500 ms, then counted as no answer.
  if (::connect(s.get(), addr, len) == 0) return true;
  if (errno != EINPROGRESS) return false;
  pollfd p{s.get(), POLLOUT, 0};
  if (::poll(&p, 1, 500) != 1) return false;
  int err = 0;
  socklen_t n = sizeof err;
  // Being writable only means the attempt finished; SO_ERROR tells a refused connection from an
  // accepted one.
  return ::getsockopt(s.get(), SOL_SOCKET, SO_ERROR, &err, &n) == 0 && err == 0;
}

std::string strip_colours(std::string_view text) {
  static const std::regex kCsi("\x1b\\[[0-9;?]*[ -/]*[@-~]");
  return std::regex_replace(std::string(text), kCsi, "");
}

}  // namespace

Result<int> free_port() {
  Fd s(zr::socket_cloexec(AF_INET, SOCK_STREAM, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets bind choose a port, and getsockname reads the chosen one back. The socket closes
  // on return, so the port is free but not reserved.
  a.sin_port = 0;
  socklen_t len = sizeof a;
  if (s.get() < 0 || ::bind(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(s.get(), reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    return fail(std::strerror(errno));
  }
  return ntohs(a.sin_port);
}

std::optional<std::string> answering_loopback(int port) {
  // Ports outside 1..65535 are refused before the cast to uint16_t would wrap them.
  if (port <= 0 || port > 65535) return std::nullopt;
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  v4.sin_port = htons(static_cast<uint16_t>(port));
  if (connects(reinterpret_cast<sockaddr*>(&v4), sizeof v4, AF_INET)) return "127.0.0.1";
  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  v6.sin6_addr = in6addr_loopback;
  v6.sin6_port = htons(static_cast<uint16_t>(port));
  if (connects(reinterpret_cast<sockaddr*>(&v6), sizeof v6, AF_INET6)) return "::1";
  return std::nullopt;
}

std::vector<int> loopback_ports(std::string_view output) {
  static const std::regex kUrl(
      R"(https?://(?:localhost|127\.0\.0\.1|0\.0\.0\.0|\[::1?\]):([0-9]{1,5})(?![0-9]))",
      std::regex::icase);
  const std::string text = strip_colours(output);
  std::vector<int> ports;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kUrl); it != std::sregex_iterator();
       ++it) {
    const int port = std::stoi((*it)[1].str());
    // Values above 65535, such as 99999, are skipped, and a port printed twice is kept once, at
    // its first place.
    if (port > 0 && port <= 65535 && std::find(ports.begin(), ports.end(), port) == ports.end()) {
      ports.push_back(port);
    }
  }
  return ports;
}

}  // namespace zhost::preview
