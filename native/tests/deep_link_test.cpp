/*
 * Tests import_code, which extracts a six-character code from an import link, and open_link, which
 * brings the window forward and sends the code to the host as a webImport message, retrying until
 * the host has an input to write to.
 */
#include "core/deep_link.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/host.h"
#include "testing/recording_platform.h"

namespace zr {
namespace {

TEST(DeepLink, ImportCode) {
  // Dashes, a trailing slash and non-ASCII letters are dropped (ж1ж2ж3ж4ж5ж6 gives 123456), while
  // scheme and path are case-sensitive, a query is refused, and exactly six characters must
  // remain: five or seven fail.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"zezodo://import/aB3xY9", "aB3xY9"},       {"zezodo://import/aB-3x-Y9", "aB3xY9"},
      {"zezodo://import/aB3xY9/", "aB3xY9"},      {"zezodo://import/aB3xY9Z", std::nullopt},
      {"zezodo://import/aB3xY", std::nullopt},    {"zezodo://import/aB3xY9?x=1", std::nullopt},
      {"zezodo://Import/aB3xY9", std::nullopt},   {"zezodo://open/aB3xY9", std::nullopt},
      {"zezodo://import/", std::nullopt},         {"ZEZODO://import/aB3xY9", std::nullopt},
      {"zezodo://import/ж1ж2ж3ж4ж5ж6", "123456"},
  };
  for (const auto& [link, code] : cases) EXPECT_EQ(import_code(link), code) << link;
}

TEST(DeepLink, IgnoredLinkDoesNothing) {
  testing::RecordingPlatform platform;
  Host host;
  // "abc" yields no code, so open_link leaves the platform untouched and does not even bring the
  // window forward.
  open_link(platform, host, "zezodo://import/abc");
  EXPECT_TRUE(platform.calls().empty());
}

TEST(DeepLink, DeliversToTheHostOnceItRuns) {
  testing::RecordingPlatform platform;
  Host host;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  open_link(platform, host, "zezodo://import/Ab12Cd");
  // The window comes forward at once, before any delivery succeeds.
  EXPECT_EQ(platform.calls(), std::vector<std::string>{"bring_forward"});
  // The host is not running yet: the delivery retries until it is.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Giving the host an input lets the pending retry write; read blocks until the line arrives.
  host.set_input(fds[1]);
  char buffer[128] = {};
  const ssize_t n = read(fds[0], buffer, sizeof buffer);
  // n is clamped so that a failed read compares as empty text instead of building a string from
  // -1.
  EXPECT_EQ(std::string(buffer, n > 0 ? n : 0), "{\"code\":\"Ab12Cd\",\"type\":\"webImport\"}\n");
  close(fds[0]);
}

}  // namespace
}  // namespace zr
