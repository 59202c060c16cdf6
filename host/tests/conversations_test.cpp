/*
 * Tests ConversationStore, which keeps each conversation of a project as a JSON file at
 * folder/project/id.json and answers find, list and entries. Changes go through append, rename,
 * create, mark_plan, set_kind and remove. A second store opened on the same folder stands in for a
 * restarted host and must read back the same state. The tests also cover refused ids, deleted
 * conversations, damaged files, a failed write and concurrent appends.
 */
#include "workspace/conversations.h"

#include <gtest/gtest.h>

#include <thread>

#include "testing/temp_home.h"

namespace zhost {
namespace {

namespace fs = std::filesystem;
using zr::testing::TempHome;

class Conversations : public ::testing::Test {
 protected:
  TempHome home;
  fs::path folder = home.home() / "data" / "conversations";
  const std::string project = "p0123456789abcdef";
};

TEST_F(Conversations, FirstEntryStoresAndNamesTheConversation) {
  ConversationStore store(folder);
  std::string id = ConversationStore::new_id();
  // Before any entry, find returns nothing and entries gives an empty array rather than an error.
  EXPECT_FALSE(store.find(project, id));
  EXPECT_EQ(store.entries(project, id).value(), json::array());

  // The title is taken from the first user message, trimmed and cut at its first line break.
  ASSERT_TRUE(
      store.append(project, id, {{"kind", "user"}, {"text", "  Лендинг для кофейни\nс меню"}})
          .ok());
  ASSERT_TRUE(store.append(project, id, {{"kind", "tool"}, {"text", "read_file {}"}}).ok());
  ASSERT_TRUE(
      store
          .append(project, id,
                  {{"kind", "final"}, {"text", "Готово"}, {"ts", "2025-01-01T00:00:00.000Z"}})
          .ok());

  auto info = store.find(project, id);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->title, "Лендинг для кофейни");
  EXPECT_EQ(info->messages, 2u);  // user and final, not the tool step
  json entries = store.entries(project, id).value();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_TRUE(entries[0]["ts"].is_string());                // filled in
  EXPECT_EQ(entries[2]["ts"], "2025-01-01T00:00:00.000Z");  // kept

  // Another store over the same folder (a restarted host) reads the same.
  ConversationStore again(folder);
  EXPECT_EQ(again.entries(project, id).value(), entries);
  EXPECT_EQ(again.find(project, id)->title, "Лендинг для кофейни");
}

TEST_F(Conversations, ListsNewestFirstAndLongTitlesAreCut) {
  ConversationStore store(folder);
  ASSERT_TRUE(store.append(project, "a", {{"kind", "user"}, {"text", std::string(100, 'x')}}).ok());
  // The pause keeps the two update times apart, so the newest-first order is certain.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(store.rename(project, "b", "Вторая").ok());  // a new tab named before any entry
  auto list = store.list(project);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, "b");
  // A 100-character first message gives a title of its first 60 characters followed by an
  // ellipsis.
  EXPECT_EQ(list[1].title, std::string(60, 'x') + "…");
  // A later rename wins over the title taken from the first message.
  ASSERT_TRUE(store.rename(project, "a", "  Своё название  ").ok());
  EXPECT_EQ(store.find(project, "a")->title, "Своё название");
  // A name made only of spaces is refused with this message.
  EXPECT_EQ(store.rename(project, "a", "   ").error(), "введите название");
}

TEST_F(Conversations, RefusesIdsThatWouldNameAPath) {
  ConversationStore store(folder);
  // Ids with slashes or dots, empty ids, ids longer than 64 characters and non-ASCII ids are all
  // refused, as conversation ids and as project ids, and nothing is written outside the folder.
  for (const std::string& bad :
       std::vector<std::string>{"../x", "a/b", "", ".", std::string(65, 'a'), "имя"}) {
    EXPECT_FALSE(store.append(project, bad, {{"kind", "user"}, {"text", "x"}}).ok()) << bad;
    EXPECT_FALSE(store.append(bad, "c1", {{"kind", "user"}, {"text", "x"}}).ok()) << bad;
  }
  EXPECT_FALSE(fs::exists(home.home() / "data" / "x.json"));
  // An entry without a kind is refused.
  EXPECT_FALSE(store.append(project, "c1", {{"text", "no kind"}}).ok());
}

TEST_F(Conversations, DeletedConversationIsNotBroughtBackByALateEntry) {
  ConversationStore store(folder);
  ASSERT_TRUE(store.append(project, "c1", {{"kind", "user"}, {"text", "x"}}).ok());
  ASSERT_TRUE(store.remove(project, "c1").ok());
  // After remove, an append to the same id fails with this message instead of creating the file
  // again.
  EXPECT_EQ(store.append(project, "c1", {{"kind", "final"}, {"text", "late"}}).error(),
            "беседа удалена");
  EXPECT_TRUE(store.list(project).empty());
  EXPECT_FALSE(fs::exists(folder / project / "c1.json"));
}

TEST_F(Conversations, DamagedFileIsSkippedNotFatal) {
  // The truncated file is left out of the list; in the readable file the number 5 is not an object
  // and is dropped from the entries.
  zr::testing::write_file(folder / project / "broken.json", "{\"entries\": [");
  zr::testing::write_file(folder / project / "ok.json",
                          R"({"title":"t","entries":[{"kind":"user","text":"x"},5]})");
  ConversationStore store(folder);
  auto list = store.list(project);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, "ok");
  EXPECT_EQ(store.entries(project, "ok").value().size(), 1u);  // the non-object entry dropped
}

TEST_F(Conversations, AFailedWriteKeepsWhatWasStored) {
  ConversationStore store(folder);
  ASSERT_TRUE(store.append(project, "c1", {{"kind", "user"}, {"text", "first"}}).ok());
  // The file's place taken by a folder: the rename of the next write fails, as on a full disk.
  fs::remove(folder / project / "c1.json");
  zr::testing::write_file(folder / project / "c1.json" / "x", "");
  // With c1.json replaced by a folder the write fails, and the store still reports the single
  // entry from before.
  EXPECT_FALSE(store.append(project, "c1", {{"kind", "final"}, {"text", "second"}}).ok());
  EXPECT_EQ(store.entries(project, "c1").value().size(), 1u);
  EXPECT_EQ(store.find(project, "c1")->messages, 1u);
  // No temporary file is left behind.
  for (const auto& entry : fs::directory_iterator(folder / project))
    EXPECT_EQ(entry.path().filename(), "c1.json");

  // The refused entry is not written with the next one either.
  fs::remove_all(folder / project / "c1.json");
  ASSERT_TRUE(store.append(project, "c1", {{"kind", "final"}, {"text", "third"}}).ok());
  json stored = ConversationStore(folder).entries(project, "c1").value();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0]["text"], "first");
  EXPECT_EQ(stored[1]["text"], "third");
}

// Each kind of change, one after another on the same conversations: a restarted store reads
// back exactly what the running one holds.
TEST_F(Conversations, EveryChangeReadsBackTheSameAfterARestart) {
  ConversationStore store(folder);
  const json plan = {{"kind", "plan"}, {"text", ""}, {"meta", {{"plan", {{"planId", "p1"}}}}}};
  ASSERT_TRUE(store.rename(project, "c1", "Сначала имя").ok());
  ASSERT_TRUE(
      store.append(project, "c1", {{"kind", "user"}, {"text", "задача \"в кавычках\""}}).ok());
  ASSERT_TRUE(store.append(project, "c1", plan).ok());
  ASSERT_TRUE(store.mark_plan(project, "c1", "p1", {{"chosen", 2}}).ok());
  ASSERT_TRUE(store.append(project, "c1", {{"kind", "final"}, {"text", "готово"}}).ok());
  ASSERT_TRUE(store.set_kind(project, "c1", "site", {{"pages", 3}}).ok());
  // create starts c2 with a copy of c1's three entries, so after one more append c2 holds four
  // entries and three messages.
  ASSERT_TRUE(store.create(project, "c2", "Ветка", store.entries(project, "c1").value()).ok());
  ASSERT_TRUE(store.append(project, "c2", {{"kind", "user"}, {"text", "дальше"}}).ok());
  // An unknown plan id makes mark_plan fail.
  EXPECT_FALSE(store.mark_plan(project, "c2", "нет", {{"chosen", 1}}).ok());

  ConversationStore again(folder);
  for (const std::string id : {"c1", "c2"}) {
    EXPECT_EQ(again.entries(project, id).value(), store.entries(project, id).value()) << id;
    const auto before = store.find(project, id), after = again.find(project, id);
    ASSERT_TRUE(before && after) << id;
    EXPECT_EQ(after->title, before->title);
    EXPECT_EQ(after->kind, before->kind);
    EXPECT_EQ(after->kind_opts, before->kind_opts);
    EXPECT_EQ(after->updated_at, before->updated_at);
    EXPECT_EQ(after->messages, before->messages);
  }
  EXPECT_EQ(again.entries(project, "c1").value()[1]["meta"]["chosen"], 2);
  // Only the user and final entries of c1 count as messages; the plan entry does not.
  EXPECT_EQ(again.find(project, "c1")->messages, 2u);
  EXPECT_EQ(again.find(project, "c2")->messages, 3u);
  EXPECT_EQ(again.entries(project, "c2").value().size(), 4u);
}

TEST_F(Conversations, ConcurrentAppendsLoseNothing) {
  ConversationStore store(folder);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Four threads append 25 entries each to one conversation; all 100 must be in the store and
      // in the file read by a fresh store.
      for (int i = 0; i < 25; ++i)
        store.append(project, "c1", {{"kind", "note"}, {"text", std::to_string(t * 100 + i)}});
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(store.entries(project, "c1").value().size(), 100u);
  EXPECT_EQ(ConversationStore(folder).entries(project, "c1").value().size(), 100u);
}

}  // namespace
}  // namespace zhost
