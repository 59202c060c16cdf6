// WebSocket upgrades through the intermediary's door, against a stand-in dev server that
// answers the upgrade and echoes.
#include "preview/tcp_front.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "preview/site_server.h"

namespace zhost::preview {
namespace {

int listen_loopback(int* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(fd, 4);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  *port = ntohs(a.sin_port);
  return fd;
}

// Returns -1 if connect fails; otherwise a five-second receive timeout keeps a stuck read from
// hanging the test.
int connect_loopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

// Reads one byte at a time so nothing past the blank line ending the head is consumed; on close,
// error or timeout it returns what it has.
std::string read_head(int fd) {
  std::string head;
  char c;
  while (head.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1) head += c;
  return head;
}

void send_text(int fd, const std::string& s) { ::send(fd, s.data(), s.size(), MSG_NOSIGNAL); }

// MSG_WAITALL waits for all n bytes unless the peer closes or the timeout hits; a short read
// returns what arrived, and zero or an error returns empty.
std::string read_n(int fd, std::size_t n) {
  std::string out(n, '\0');
  const ssize_t got = ::recv(fd, out.data(), n, MSG_WAITALL);
  return got > 0 ? out.substr(0, static_cast<std::size_t>(got)) : std::string();
}

TEST(TcpFront, WebSocketsReachTheDevServerAsItsOwnAndEchoBothWays) {
  int dev_port = 0;
  const int dev = listen_loopback(&dev_port);
  std::promise<std::string> seen_head;
  // The fake accepts one connection, hands the head it received to the test, answers 101, then
  // echoes bytes until its peer closes.
  std::thread fake([&] {
    const int c = ::accept(dev, nullptr, nullptr);
    seen_head.set_value(read_head(c));
    send_text(
        c, "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n");
    char buf[64];
    ssize_t n;
    while ((n = ::recv(c, buf, sizeof buf, 0)) > 0)
      ::send(c, buf, static_cast<size_t>(n), MSG_NOSIGNAL);
    ::close(c);
  });

  // An empty site folder with an upstream makes the server a front for the dev server.
  auto site = SiteServer::start({{}, Upstream{"127.0.0.1", dev_port}, nullptr});
  ASSERT_TRUE(site.ok()) << site.error();
  const std::string own = site.value()->origin();
  const int client = connect_loopback(site.value()->port());
  ASSERT_GE(client, 0);
  // The upgrade names the intermediary as Host and its own origin as Origin, as a page served by
  // it would.
  send_text(client, "GET /_hmr?token=abc HTTP/1.1\r\nHost: 127.0.0.1:" +
                        std::to_string(site.value()->port()) +
                        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nOrigin: " + own +
                        "\r\nSec-WebSocket-Key: x\r\n\r\n");
  EXPECT_EQ(read_head(client).substr(0, 12), "HTTP/1.1 101");
  send_text(client, "ping");
  EXPECT_EQ(read_n(client, 4), "ping");

  // Origin and Host are rewritten to localhost and the dev port, Host moves to the end of the
  // head, and the request line and other headers pass unchanged.
  const std::string head = seen_head.get_future().get();
  const std::string dev_origin = "http://localhost:" + std::to_string(dev_port);
  EXPECT_EQ(
      head,
      "GET /_hmr?token=abc HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nOrigin: " +
          dev_origin + "\r\nSec-WebSocket-Key: x\r\nHost: localhost:" + std::to_string(dev_port) +
          "\r\n\r\n");

  // Stopping the intermediary ends the open connection instead of waiting for it.
  site.value().reset();
  char c;
  // Zero from recv means the intermediary closed the client side; once the client closes too, the
  // fake's echo loop ends so join returns.
  EXPECT_EQ(::recv(client, &c, 1, 0), 0);
  ::close(client);
  fake.join();
  ::close(dev);
}

TEST(TcpFront, AnUpgradeAddressedToAnotherNameIsRefused) {
  int dev_port = 0;
  const int dev = listen_loopback(&dev_port);
  auto site = SiteServer::start({{}, Upstream{"127.0.0.1", dev_port}, nullptr});
  ASSERT_TRUE(site.ok());
  const int client = connect_loopback(site.value()->port());
  // The Host names another machine, so the head is answered 403 without reaching upstream.
  send_text(client, "GET /hmr HTTP/1.1\r\nHost: rebound.example:80\r\nUpgrade: websocket\r\n\r\n");
  EXPECT_EQ(read_head(client).substr(0, 12), "HTTP/1.1 403");
  // Nothing reached the dev server.
  pollfd p{dev, POLLIN, 0};
  // poll returning 0 within 100 ms means no connection is waiting on the dev listener.
  EXPECT_EQ(::poll(&p, 1, 100), 0);
  ::close(client);
  ::close(dev);
}

TEST(TcpFront, RecognisesUpgradesAndRewritesOnlyWhatNamesTheIntermediary) {
  // Only a header named exactly Upgrade counts, in any letter case and with surrounding spaces
  // ignored, and only for websocket; text in the request line is not a header.
  const std::pair<const char*, bool> cases[] = {
      {"GET / HTTP/1.1\r\nUpgrade: websocket\r\n\r\n", true},
      {"GET / HTTP/1.1\r\nupgrade:   WebSocket \r\n\r\n", true},
      {"GET / HTTP/1.1\r\nUpgrade: h2c\r\n\r\n", false},
      {"GET / HTTP/1.1\r\nX-Upgrade: websocket\r\n\r\n", false},
      {"GET /?Upgrade: websocket HTTP/1.1\r\n\r\n", false},
  };
  for (const auto& [head, want] : cases) EXPECT_EQ(is_websocket_upgrade(head), want) << head;

  const Upstream up{"::1", 3000};
  // An Origin not equal to the intermediary's own stays as is; Host is replaced and appended last,
  // and an IPv6 upstream is still addressed as localhost.
  EXPECT_EQ(upstream_upgrade_head(
                "GET /ws HTTP/1.1\r\nHost: 127.0.0.1:9\r\nOrigin: http://evil.example\r\n\r\n", up,
                "http://127.0.0.1:9"),
            "GET /ws HTTP/1.1\r\nOrigin: http://evil.example\r\nHost: localhost:3000\r\n\r\n");
}

}  // namespace
}  // namespace zhost::preview
