// The real host seals what it keeps about the user with a key it keeps in the keychain.
#include <gtest/gtest.h>

#include <fstream>

#include "host_process.h"
#include "testing/temp_home.h"

namespace zhost {
namespace {

namespace fs = std::filesystem;
using test::HostProcess;
using test::json;
using zr::testing::TempHome;

// Reads every regular file below `folder` whole and reports whether any of them contains `needle`.
bool any_file_holds(const fs::path& folder, const std::string& needle) {
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    if (std::string(std::istreambuf_iterator<char>(in), {}).find(needle) != std::string::npos)
      return true;
  }
  return false;
}

// A first host run stores a title and a profile and is then killed. A second run must read both
// back, while no file on disk holds their text.
TEST(AtRestProcess, TheProfileAndConversationsAreSealedWithAKeyFromTheKeychain) {
  TempHome home;
  const fs::path site = home.home() / "Zezodo" / "site";
  const fs::path data = home.home() / ".local" / "share" / "ri.zorevo.desktop";
  zr::testing::write_file(site / "index.html", "<h1>Кофейня</h1>\n");
  const std::string profile = "Меня зовут Аглая, я держу кофейню на Садовой";
  const std::string title = "Меню кофейни на Садовой";
  std::string key;
  {
    HostProcess host(home.home());
    host.send({{"type", "shell.ready"}});
    host.send({{"type", "ready"}});
    std::size_t mark = host.count();
    host.send({{"type", "shell.openProject"}, {"path", site.string()}});
    ASSERT_FALSE(host.wait_type("shell.sessions", mark).is_null());
    mark = host.count();
    host.send({{"type", "rename"}, {"title", title}});
    ASSERT_FALSE(host.wait_type("tabs", mark).is_null());
    mark = host.count();
    host.send({{"type", "memory.saveProfile"}, {"text", profile}});
    json saved = host.wait_type("shell.memory", mark);
    EXPECT_EQ(saved["saved"], true);
    EXPECT_EQ(saved["profile"], profile);
    // The storage key lives only in the fake keychain; it must be 64 characters long and never
    // appear in the host's log.
    key = host.keychain()["storage.key"];
    EXPECT_EQ(key.size(), 64u);
    EXPECT_EQ(host.log().find(key), std::string::npos);
    // Killing the host instead of closing it shows that the data was sealed as it was written, not
    // only at exit.
    host.kill();
  }
  EXPECT_TRUE(fs::exists(data / "profile.txt"));
  // "Садовой" appears in both the profile and the title, so this checks both at once.
  EXPECT_FALSE(any_file_holds(data, "Садовой"));

  // The next run reads both back with the key the keychain keeps.
  HostProcess host(home.home());
  host.send({{"type", "shell.ready"}});
  json sessions = host.wait_type("shell.sessions");
  ASSERT_FALSE(sessions.is_null());
  EXPECT_NE(sessions.dump().find(title), std::string::npos);
  std::size_t mark = host.count();
  host.send({{"type", "memory.get"}});
  EXPECT_EQ(host.wait_type("shell.memory", mark)["profile"], profile);
  // An orderly close has to exit with 0.
  EXPECT_EQ(host.close_and_wait(), 0);
}

}  // namespace
}  // namespace zhost
