/*
 * Accepts connections on its own loopback port and passes each one, in its own detached thread,
 * either to the local HTTP server or, for a WebSocket upgrade, straight to the dev server. serve
 * peeks at the request head without consuming it, so a plain HTTP request reaches the HTTP server
 * byte for byte. An upgrade has its head taken off and sent on rewritten. open_, running_ and
 * next_id_ are shared between the acceptor, the serving threads and the destructor under mutex_.
 * The destructor wakes the acceptor through a pipe, shuts every open socket and waits until
 * running_ falls to zero.
 */
#include "preview/tcp_front.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/cloexec_fd.h"
#include "preview/loopback.h"

namespace zhost::preview {
namespace {

// The head limit is 16 KiB; the wait for it is 10 s, polled in 100 ms steps.
constexpr std::size_t kMaxHead = 16 * 1024;
constexpr int kHeadWaitMs = 10000;

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The value of header `name` (lower case) in a request head, if present.
std::optional<std::string> header(std::string_view head, std::string_view name) {
  // Starts after the first CRLF, which skips the request line. name must already be lower case,
  // while header names in the head may be any case.
  std::size_t at = head.find("\r\n");
  while (at != std::string_view::npos && at + 2 < head.size()) {
    const std::size_t start = at + 2;
    const std::size_t end = head.find("\r\n", start);
    const std::string_view line =
        head.substr(start, end == std::string_view::npos ? head.npos : end - start);
    const std::size_t colon = line.find(':');
    // The first match is returned; "Host:  localhost:5173 " gives "localhost:5173" with the spaces
    // and tabs around it trimmed.
    if (colon != std::string_view::npos && lower(line.substr(0, colon)) == name) {
      std::string_view v = line.substr(colon + 1);
      while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
      while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
      return std::string(v);
    }
    at = end;
  }
  return std::nullopt;
}

int connect_to(const std::string& ip, int port) {
  // A colon can only appear in an IPv6 literal, which picks the address family.
  const bool v6 = ip.find(':') != std::string::npos;
  const int fd = zr::socket_cloexec(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  int rc;
  if (v6) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET6, ip.c_str(), &a.sin6_addr);
    rc = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  } else {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
    rc = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  if (rc != 0) {
    ::close(fd);
    return -1;
  }
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

bool write_all(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE; the loop
    // covers partial sends.
    const ssize_t w = ::send(fd, data, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// The request head without taking it off the socket (an HTTP request is passed on whole);
// nothing when the client says nothing useful in time.
std::optional<std::string> peek_head(int fd) {
  std::string buf(kMaxHead, '\0');
  for (int waited = 0; waited < kHeadWaitMs; waited += 100) {
    // Each peek reads again from the start of the socket's buffer, so seen always holds the whole
    // head received so far.
    const ssize_t n = ::recv(fd, buf.data(), buf.size(), MSG_PEEK);
    if (n <= 0) return std::nullopt;
    const std::string_view seen(buf.data(), static_cast<std::size_t>(n));
    const std::size_t end = seen.find("\r\n\r\n");
    // Includes the blank line that ends the head, the same bytes that are later removed for an
    // upgrade.
    if (end != std::string_view::npos) return std::string(seen.substr(0, end + 4));
    if (static_cast<std::size_t>(n) == buf.size()) return std::string(seen);  // not ours to judge
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, 100);  // wait for more of the head
  }
  return std::nullopt;
}

// Copies both ways until both directions ended; an error on either side ends both.
void splice(int a, int b) {
  char buf[16 * 1024];
  bool open[2] = {true, true};
  while (open[0] || open[1]) {
    pollfd fds[2] = {{a, static_cast<short>(open[0] ? POLLIN : 0), 0},
                     {b, static_cast<short>(open[1] ? POLLIN : 0), 0}};
    // Blocks without a timeout; the destructor's shutdown calls make recv return and so end the
    // copy.
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (!fds[i].revents) continue;
      const int from = i == 0 ? a : b;
      const int to = i == 0 ? b : a;
      const ssize_t n = ::recv(from, buf, sizeof buf, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return;
      // End of data on one side is passed on as a half-close, and the other direction keeps
      // flowing until it ends too.
      if (n == 0) {
        open[i] = false;
        ::shutdown(to, SHUT_WR);
      } else if (!write_all(to, buf, static_cast<std::size_t>(n))) {
        return;
      }
    }
  }
}

}  // namespace

bool is_websocket_upgrade(std::string_view head) {
  const auto upgrade = header(head, "upgrade");
  // Compared case-insensitively, so "WebSocket" counts.
  return upgrade && lower(*upgrade) == "websocket";
}

std::string upstream_upgrade_head(std::string_view head, const Upstream& up,
                                  const std::string& own_origin) {
  std::string out;
  std::size_t at = 0;
  bool first = true;
  while (at < head.size()) {
    std::size_t end = head.find("\r\n", at);
    if (end == std::string_view::npos) end = head.size();
    const std::string_view line = head.substr(at, end - at);
    at = end + 2;
    // The blank line ends the head; the closing CRLF pair is appended again below.
    if (line.empty()) break;
    if (first) {
      out.append(line).append("\r\n");
      first = false;
      continue;
    }
    const std::size_t colon = line.find(':');
    const std::string name = lower(line.substr(0, colon == std::string_view::npos ? 0 : colon));
    if (name == "host") continue;
    // The line is wrapped in CRLFs so header() can parse it and trim its value.
    if (name == "origin" && header("\r\n" + std::string(line) + "\r\n", "origin") == own_origin) {
      out.append("Origin: ").append(up.origin()).append("\r\n");
      continue;
    }
    out.append(line).append("\r\n");
  }
  out.append("Host: localhost:").append(std::to_string(up.port)).append("\r\n\r\n");
  return out;
}

Result<std::unique_ptr<TcpFront>> TcpFront::start(int http_port, Upstream up) {
  std::unique_ptr<TcpFront> f(new TcpFront());
  f->http_port_ = http_port;
  f->up_ = std::move(up);
  int wake[2];
  // The pipe lets the destructor wake accept_loop out of its blocking poll.
  if (zr::pipe_cloexec(wake) != 0) return fail(std::strerror(errno));
  f->wake_r_ = wake[0];
  f->wake_w_ = wake[1];
  f->listen_fd_ = zr::socket_cloexec(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // Port 0 on the loopback address lets the system pick a free port, which getsockname then
  // reports.
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (f->listen_fd_ < 0 || ::bind(f->listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(f->listen_fd_, 64) != 0 ||
      ::getsockname(f->listen_fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    // On failure f is destroyed with no acceptor to join, and its destructor closes whatever was
    // opened.
    return fail("не удалось открыть порт для предпросмотра");
  }
  f->port_ = ntohs(a.sin_port);
  TcpFront* self = f.get();
  f->acceptor_ = std::thread([self] { self->accept_loop(); });
  return f;
}

void TcpFront::accept_loop() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_r_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A byte on the wake pipe ends the loop before any pending connection is accepted.
    if (fds[1].revents) return;
    const int client = zr::accept_cloexec(listen_fd_);
    if (client < 0) continue;
    // Registered before its thread starts so the destructor's shutdown pass always sees it.
    std::lock_guard lock(mutex_);
    const unsigned long id = next_id_++;
    open_[id] = {client, -1};
    ++running_;
    // Detached; the destructor waits for it through running_ and all_done_.
    std::thread([this, client, id] { serve(client, id); }).detach();
  }
}

void TcpFront::serve(int client, unsigned long id) {
  int other = -1;
  const auto head = peek_head(client);
  // Once closing_ is set, a new connection is closed without being passed on.
  if (head && !closing_) {
    const bool ws = is_websocket_upgrade(*head);
    // Only upgrades are checked here; they bypass the HTTP server, which does its own
    // loopback-name check.
    if (ws && !loopback_host(header(*head, "host").value_or(""))) {
      const std::string_view refused = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";
      write_all(client, refused.data(), refused.size());
    } else {
      other = ws ? connect_to(up_.ip, up_.port) : connect_to("127.0.0.1", http_port_);
    }
    bool registered = false;
    {
      std::lock_guard lock(mutex_);
      // Not registered once closing, because the destructor's shutdown pass may already be past it
      // and would never wake its splice.
      if (other >= 0 && !closing_) {
        open_[id].second = other;
        registered = true;
      }
    }
    if (registered) {
      bool ok = true;
      if (ws) {
        // The head leaves the socket here: it goes on rewritten.
        std::string skip(head->size(), '\0');
        ok = ::recv(client, skip.data(), skip.size(), MSG_WAITALL) ==
             static_cast<ssize_t>(skip.size());
        const std::string rewritten = upstream_upgrade_head(*head, up_, own_origin());
        ok = ok && write_all(other, rewritten.data(), rewritten.size());
      }
      if (ok) splice(client, other);
    }
  }
  // Erased before the sockets close, so the destructor never shuts a descriptor that is closed or
  // reused.
  std::lock_guard lock(mutex_);
  open_.erase(id);
  ::close(client);
  if (other >= 0) ::close(other);
  --running_;
  all_done_.notify_all();
}

TcpFront::~TcpFront() {
  // Set first so that serving threads which have not yet connected give up.
  closing_ = true;
  if (wake_w_ >= 0) {
    const char c = 0;
    (void)!::write(wake_w_, &c, 1);
  }
  // Joining the acceptor means no new entries reach open_ after this point.
  if (acceptor_.joinable()) acceptor_.join();
  {
    std::unique_lock lock(mutex_);
    for (const auto& [id, fds] : open_) {
      ::shutdown(fds.first, SHUT_RDWR);
      if (fds.second >= 0) ::shutdown(fds.second, SHUT_RDWR);
    }
    all_done_.wait(lock, [&] { return running_ == 0; });
  }
  for (int fd : {listen_fd_, wake_r_, wake_w_}) {
    if (fd >= 0) ::close(fd);
  }
}

}  // namespace zhost::preview
