/*
 * Tests loopback_ports, which picks the ports of loopback URLs out of dev server output, ignoring
 * colour codes, other hosts and out-of-range ports, and listing a port once. It also tests
 * free_port and answering_loopback before and after an httplib server binds.
 */
#include "preview/port_probe.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

namespace zhost::preview {
namespace {

TEST(LoopbackPorts, FindsTheAddressesDevServersPrint) {
  const std::pair<std::string, std::vector<int>> cases[] = {
      {"  \x1b[32m➜\x1b[39m  \x1b[1mLocal\x1b[22m:   "
       "\x1b[36mhttp://localhost:\x1b[1m5173\x1b[22m/\x1b[39m\n",
       {5173}},
      {"- Local:        http://localhost:3000\n- Network:      http://192.168.1.5:3000\n", {3000}},
      {"Listening on http://127.0.0.1:8080/ and http://[::1]:8081 and http://[::]:8082\n",
       {8080, 8081, 8082}},
      {"Server at http://0.0.0.0:4321, again http://0.0.0.0:4321/", {4321}},
      {"http://example.com:3000/ http://localhost.evil:3000 http://localhost:999999", {}},
      {"no address here", {}},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(loopback_ports(text), want) << text;
}

TEST(FreePort, IsFreeAndAnswersOnceSomethingListens) {
  auto port = free_port();
  ASSERT_TRUE(port.ok()) << port.error();
  EXPECT_GT(port.value(), 0);
  EXPECT_EQ(answering_loopback(port.value()), std::nullopt);

  httplib::Server svr;
  ASSERT_TRUE(svr.bind_to_port("127.0.0.1", port.value()));
  EXPECT_EQ(answering_loopback(port.value()), "127.0.0.1");
  // Port 0 gets no answer either.
  EXPECT_EQ(answering_loopback(0), std::nullopt);
}

}  // namespace
}  // namespace zhost::preview
