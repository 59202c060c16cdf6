// Stored files that are damaged (not JSON, or with a field of the wrong type): the host keeps
// running, loads what is sound, reports each file once and keeps it aside; temporary files of
// atomic writes never go through a planted link.
#include "base/stored_damage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "base/atomic_file.h"
#include "testing/temp_home.h"
#include "workspace/conversations.h"
#include "workspace/projects.h"
#include "workspace/settings.h"

namespace zhost {
namespace {

namespace fs = std::filesystem;
using zr::testing::TempHome;

// Creates missing parent folders first, so files can be planted in data folders that do not exist
// yet.
void put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string text_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The copies set aside beside `file`.
std::vector<fs::path> aside(const fs::path& file) {
  std::vector<fs::path> out;
  // rfind at position 0 succeeds only when the name starts with the file's name plus .damaged-,
  // whatever suffix follows.
  for (const auto& e : fs::directory_iterator(file.parent_path()))
    if (e.path().filename().string().rfind(file.filename().string() + ".damaged-", 0) == 0)
      out.push_back(e.path());
  return out;
}

class StoredDamage : public ::testing::Test {
 protected:
  void SetUp() override {
    // A newly set handler is handed any queued reports at once, as the last test but one shows.
    // This handler swallows them, so shown starts empty.
    on_damaged([](const std::string&) {});  // reports left over from other tests go nowhere
    on_damaged([this](const std::string& text) { shown.push_back(text); });
  }
  // The recording handler captures this fixture, so clearing it keeps later reports from reaching
  // a fixture that no longer exists.
  void TearDown() override { on_damaged(nullptr); }
  TempHome home;
  std::vector<std::string> shown;
};

TEST_F(StoredDamage, AFieldOfTheWrongTypeInTheProjectsListCostsOnlyThatField) {
  fs::path file = home.home() / "data" / "workspace.json";
  const std::string damaged =
      R"({"projects": [{"path": "/tmp/a", "name": 5}, {"path": 7}, {"path": "/tmp/b", "name": "Б"}],
          "current": ["/tmp/a"], "tabs": {"x": {"items": ["c1", 2], "active": "c1"}}})";
  // The first project has a numeric name, and the second a numeric path. current is an array, and
  // one tab item is a number. Only the second project is dropped.
  put(file, damaged);
  ProjectList list(file);
  ASSERT_EQ(list.projects().size(), 2u);
  EXPECT_EQ(list.projects()[0].name, "a") << "the folder's name stands in";
  EXPECT_EQ(list.projects()[1].name, "Б");
  // current held an array rather than a path, so no project is current.
  EXPECT_FALSE(list.current());
  ASSERT_EQ(shown.size(), 1u) << "reported once for the whole file";
  EXPECT_NE(shown[0].find("workspace.json"), std::string::npos);
  auto copies = aside(file);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(text_of(copies[0]), damaged) << "kept as it was";
}

TEST_F(StoredDamage, ASettingOfTheWrongTypeFallsBackAndTheRestLoads) {
  fs::path file = home.home() / "data" / "settings.json";
  put(file, R"({"textSize": 3, "codeWrap": true, "futureSetting": {"x": 1}})");
  Settings settings(file);
  // textSize was a number, so it falls back to default. The well-formed codeWrap keeps its value,
  // and the unknown key is not carried over.
  EXPECT_EQ(settings.all()["textSize"], "default");
  EXPECT_EQ(settings.all()["codeWrap"], true);
  EXPECT_FALSE(settings.all().contains("futureSetting"));
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(aside(file).size(), 1u);
}

TEST_F(StoredDamage, OneBadConversationEntryHidesOnlyItself) {
  fs::path folder = home.home() / "data" / "conversations";
  const std::string project = "p0123456789abcdef";
  // Of c1's five entries, only the two with a string kind and a string text survive. A numeric
  // kind, an array text and a bare string are dropped.
  put(folder / project / "c1.json",
      R"({"title": "Беседа", "entries": [{"kind": "user", "text": "раз"}, {"kind": 5, "text": "x"},
          {"kind": "final", "text": ["не", "текст"]}, "строка", {"kind": "final", "text": "два"}]})");
  // c2's only damage is its numeric title, so its one entry still loads.
  put(folder / project / "c2.json",
      R"({"title": 12, "entries": [{"kind": "user", "text": "ок"}]})");
  ConversationStore store(folder);
  json entries = store.entries(project, "c1").value();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]["text"], "раз");
  EXPECT_EQ(entries[1]["text"], "два");
  // The message count follows the two entries that survived, not the five stored.
  EXPECT_EQ(store.find(project, "c1")->messages, 2u);
  EXPECT_EQ(store.entries(project, "c2").value().size(), 1u);
  // One report for each damaged file: c1 and c2.
  EXPECT_EQ(shown.size(), 2u);
  // The next entry is stored; the damaged original stays aside.
  ASSERT_TRUE(store.append(project, "c1", {{"kind", "user"}, {"text", "три"}}).ok());
  EXPECT_EQ(aside(folder / project / "c1.json").size(), 1u);
}

TEST_F(StoredDamage, AFileThatIsNotJsonIsMovedAsideAndNeverOverwritten) {
  fs::path file = home.home() / "data" / "workspace.json";
  // The JSON is cut off, so nothing in the file parses.
  put(file, "{\"projects\": [");
  {
    // The list lives in its own scope, so it is destroyed before the checks. Even after that, the
    // file must not be written back.
    ProjectList list(file);
    EXPECT_TRUE(list.projects().empty());
  }
  auto copies = aside(file);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(text_of(copies[0]), "{\"projects\": [");
  EXPECT_FALSE(fs::exists(file));
  ASSERT_EQ(shown.size(), 1u);
  // The report names the copy set aside, so the kept text can be found.
  EXPECT_NE(shown[0].find(copies[0].filename().string()), std::string::npos);
}

TEST_F(StoredDamage, ReportsMadeBeforeTheWindowListensAreShownWhenItDoes) {
  // With no handler set, the report made while loading waits.
  on_damaged(nullptr);
  fs::path file = home.home() / "data" / "settings.json";
  put(file, "not json");
  Settings settings(file);
  EXPECT_TRUE(shown.empty());
  // Setting a handler delivers the waiting report straight away.
  on_damaged([this](const std::string& text) { shown.push_back(text); });
  EXPECT_EQ(shown.size(), 1u);
}

TEST(AtomicWrite, NeverWritesThroughALinkPlantedAtItsTemporaryName) {
  TempHome home;
  fs::path target = home.home() / "data" / "settings.json";
  fs::path victim = home.home() / "victim.txt";
  put(victim, "untouched");
  fs::create_directories(target.parent_path());
  // The temporary names are predictable: every one this process could use next is a link.
  for (int n = 0; n < 50; ++n) {
    fs::path temp = target;
    // Each planted name has the form target.tmp-<pid>-<n>, with n from 0 to 49.
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n);
    fs::create_symlink(victim, temp);
  }
  // The write succeeds even though every such name is taken, and the victim's text stays the same.
  ASSERT_TRUE(write_atomic(target, "new content").ok());
  EXPECT_EQ(text_of(victim), "untouched");
  EXPECT_EQ(text_of(target), "new content");
  // The result is a regular file, not one of the planted links moved into place.
  EXPECT_FALSE(fs::is_symlink(target));
}

}  // namespace
}  // namespace zhost
