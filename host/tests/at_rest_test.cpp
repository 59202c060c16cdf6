// Conversations and the profile sealed at rest: the sealed format, the keychain key made once,
// older plain files sealed when read, foreign or damaged files set aside, and plain storage
// (said once) where no keychain answers.
#include "base/at_rest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <mutex>
#include <vector>

#include "base/stored_damage.h"
#include "testing/temp_home.h"
#include "workspace/conversations.h"

namespace zhost {
namespace {

namespace fs = std::filesystem;
using zr::testing::TempHome;

const std::string kProject = "p0123456789abcdef";
const std::string kPhrase = "жираф по имени Тимофей пьёт какао";

std::string text_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Every file below `folder` that holds `needle`.
std::vector<fs::path> files_holding(const fs::path& folder, const std::string& needle) {
  std::vector<fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file() && text_of(e.path()).find(needle) != std::string::npos)
      out.push_back(e.path());
  return out;
}

// Files whose names contain ".damaged-" are the ones the store set aside.
std::vector<fs::path> set_aside(const fs::path& folder) {
  std::vector<fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.path().filename().string().find(".damaged-") != std::string::npos)
      out.push_back(e.path());
  return out;
}

// The application's keychain as the host sees it through `secret.*`, or one that never answers.
class Keychain : public NativeServices {
 public:
  explicit Keychain(bool reachable = true) : reachable_(reachable) {}
  // Records every method called. When unreachable, every call fails; otherwise `secret.set` stores
  // the value and `secret.get` returns it, or null when it is absent.
  Result<json> call(const std::string& method, const json& params) override {
    std::lock_guard lock(mutex_);
    calls.push_back(method);
    if (!reachable_) return fail("Secret Service не отвечает");
    const std::string key = params.at("key");
    if (method == "secret.set") items[key] = params.at("value");
    if (method == "secret.get") return Result<json>(items.count(key) ? json(items[key]) : json());
    return Result<json>(json());
  }
  std::map<std::string, std::string> items;
  std::vector<std::string> calls;

 private:
  bool reachable_;
  // Guards `items` and `calls`, so each call runs under the lock.
  std::mutex mutex_;
};

// Inputs are empty, tiny, Cyrillic and 70000 bytes long; each must round-trip with its own key and
// be refused with a fresh one.
TEST(SealedFile, OpensWithItsKeyOnly) {
  SealKey key = new_seal_key();
  for (const std::string& plain :
       {std::string(), std::string("{}"), kPhrase, std::string(70000, 'x')}) {
    std::string sealed = seal(plain, key);
    EXPECT_TRUE(is_sealed(sealed));
    EXPECT_EQ(sealed.find(kPhrase), std::string::npos);
    auto opened = unseal(sealed, key);
    ASSERT_TRUE(opened.ok()) << opened.error();
    EXPECT_EQ(opened.value(), plain);
    EXPECT_FALSE(unseal(sealed, new_seal_key()).ok()) << "another key";
  }
  // Sealing the same text twice gives different bytes.
  EXPECT_NE(seal(kPhrase, key), seal(kPhrase, key)) << "a fresh nonce each time";
}

// Flipping the low bit of any byte, or cutting the text to 0, 8, 20 or all but one byte, must make
// unsealing fail.
TEST(SealedFile, EveryChangedOrMissingByteIsRefused) {
  SealKey key = new_seal_key();
  const std::string sealed = seal(kPhrase, key);
  for (std::size_t at = 0; at < sealed.size(); ++at) {
    std::string flipped = sealed;
    flipped[at] = static_cast<char>(flipped[at] ^ 0x01);
    EXPECT_FALSE(unseal(flipped, key).ok()) << "byte " << at;
  }
  for (std::size_t size : {std::size_t(0), std::size_t(8), std::size_t(20), sealed.size() - 1})
    EXPECT_FALSE(unseal(sealed.substr(0, size), key).ok()) << "cut to " << size;
}

TEST(SealedFile, PlainFilesAreRecognised) {
  // Near-miss prefixes must not pass as sealed.
  for (const char* plain : {"", "{\"entries\": []}", "ZRSEALE", "zrsealed..."})
    EXPECT_FALSE(is_sealed(plain)) << plain;
}

class AtRestStore : public ::testing::Test {
 protected:
  void SetUp() override {
    on_damaged([](const std::string&) {});  // reports left over from other tests go nowhere
    on_damaged([this](const std::string& text) { shown.push_back(text); });
  }
  // Clearing the handler keeps reports after this test from reaching a destroyed fixture's
  // `shown`.
  void TearDown() override { on_damaged(nullptr); }

  Status say(ConversationStore& store, const std::string& id, const std::string& text) {
    return store.append(kProject, id, {{"kind", "user"}, {"text", text}});
  }

  TempHome home;
  fs::path data = home.home() / "data";
  fs::path folder = data / "conversations";
  std::vector<std::string> shown;
};

// After the store closes, neither the text nor the title is on disk in the clear, and the keychain
// holds a 64-character key that a second run reads with.
TEST_F(AtRestStore, NoPlainTextOfAConversationReachesTheDisk) {
  Keychain keychain;
  {
    AtRest at_rest(keychain);
    ConversationStore store(folder, at_rest);
    ASSERT_TRUE(say(store, "c1", kPhrase).ok());
    ASSERT_TRUE(store.rename(kProject, "c1", "Про жирафа").ok());
  }
  EXPECT_TRUE(files_holding(data, kPhrase).empty());
  EXPECT_TRUE(files_holding(data, "жираф").empty());
  EXPECT_TRUE(is_sealed(text_of(folder / kProject / "c1.json")));
  ASSERT_EQ(keychain.items.count(kStorageKeyItem), 1u);
  EXPECT_EQ(keychain.items[kStorageKeyItem].size(), 64u);

  // The next run finds the key in the keychain and reads what the last one sealed.
  AtRest again(keychain);
  ConversationStore store(folder, again);
  json entries = store.entries(kProject, "c1").value();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["text"], kPhrase);
  EXPECT_EQ(store.find(kProject, "c1")->title, "Про жирафа");
  EXPECT_TRUE(shown.empty());
}

// A plain file from before sealing is readable and is rewritten sealed on the first read, without
// being set aside or reported.
TEST_F(AtRestStore, AnOlderPlainFileIsReadAndSealedAtOnce) {
  put(folder / kProject / "c1.json",
      json({{"title", "Старая"}, {"entries", {{{"kind", "user"}, {"text", kPhrase}}}}}).dump());
  Keychain keychain;
  AtRest at_rest(keychain);
  ConversationStore store(folder, at_rest);
  json entries = store.entries(kProject, "c1").value();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["text"], kPhrase);
  EXPECT_TRUE(files_holding(data, kPhrase).empty()) << "sealed when read, before any change";
  EXPECT_TRUE(set_aside(data).empty());
  EXPECT_TRUE(shown.empty());
}

// A file sealed with another key and a file with one changed middle byte are both set aside, each
// with a report; only "good" is listed.
TEST_F(AtRestStore, AForeignOrDamagedFileIsSetAsideAndTheRestLoads) {
  Keychain keychain;
  {
    AtRest at_rest(keychain);
    ConversationStore store(folder, at_rest);
    for (const char* id : {"good", "flipped"}) ASSERT_TRUE(say(store, id, kPhrase).ok());
  }
  const json foreign = {{"title", "Чужая"}, {"entries", json::array()}};
  put(folder / kProject / "foreign.json", seal(foreign.dump(), new_seal_key()));
  std::string flipped = text_of(folder / kProject / "flipped.json");
  flipped[flipped.size() / 2] ^= 0x20;
  put(folder / kProject / "flipped.json", flipped);

  AtRest at_rest(keychain);
  ConversationStore store(folder, at_rest);
  auto listed = store.list(kProject);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].id, "good");
  EXPECT_EQ(set_aside(folder).size(), 2u);
  EXPECT_FALSE(fs::exists(folder / kProject / "foreign.json"));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0].find("повреждён"), std::string::npos);
}

// With an unreachable keychain, the two stores share one AtRest: the keychain is asked once, the
// window is told once, and the text is stored plain in one file.
TEST_F(AtRestStore, WithoutAKeychainConversationsStayPlainAndTheWindowIsToldOnce) {
  Keychain none(false);
  AtRest at_rest(none);
  ConversationStore store(folder, at_rest);
  ASSERT_TRUE(say(store, "c1", kPhrase).ok());
  ASSERT_TRUE(say(store, "c2", "ещё").ok());
  ConversationStore other(folder, at_rest);
  EXPECT_EQ(other.entries(kProject, "c1").value().size(), 1u);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], kNoKeychainText);
  EXPECT_EQ(none.calls.size(), 1u) << "the keychain is asked once per run";
  EXPECT_EQ(files_holding(data, kPhrase).size(), 1u);
}

// Without the key, a sealed file is not listed, not appended to and not set aside, and its bytes
// stay unchanged.
TEST_F(AtRestStore, ASealedFileIsNeitherReadNorOverwrittenWithoutTheKey) {
  Keychain keychain;
  {
    AtRest at_rest(keychain);
    ConversationStore store(folder, at_rest);
    ASSERT_TRUE(say(store, "c1", kPhrase).ok());
  }
  const std::string sealed = text_of(folder / kProject / "c1.json");
  Keychain none(false);
  AtRest at_rest(none);
  ConversationStore store(folder, at_rest);
  EXPECT_TRUE(store.list(kProject).empty());
  EXPECT_FALSE(say(store, "c1", "поверх").ok());
  EXPECT_EQ(text_of(folder / kProject / "c1.json"), sealed);
  EXPECT_TRUE(set_aside(folder).empty());
}

// An existing item that is not a valid key is kept, and storage falls back to plain with the
// no-keychain notice.
TEST_F(AtRestStore, AKeychainItemThatIsNotAKeyIsNeverReplaced) {
  Keychain keychain;
  keychain.items[kStorageKeyItem] = "не ключ";
  AtRest at_rest(keychain);
  ConversationStore store(folder, at_rest);
  ASSERT_TRUE(say(store, "c1", kPhrase).ok());
  EXPECT_EQ(keychain.items[kStorageKeyItem], "не ключ");
  EXPECT_EQ(shown, std::vector<std::string>{kNoKeychainText});
}

}  // namespace
}  // namespace zhost
