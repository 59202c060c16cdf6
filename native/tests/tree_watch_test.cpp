#include "core/tree_watch.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <future>
#include <set>
#include <thread>

#include "core/home.h"
#include "testing/probes.h"
#include "testing/recording_platform.h"
#include "testing/temp_home.h"

namespace zr {
namespace {

namespace fs = std::filesystem;
using Paths = std::set<std::string>;

TEST(TreeWatchPaths, ProjectFolderAndFoldersAboveMeanEverything) {
  const fs::path root = "/Users/me/site";
  const std::vector<std::pair<std::vector<fs::path>, std::vector<std::string>>> cases = {
      {{"/Users/me/site/src/a.ts", "/Users/me/site/src/b.ts"}, {"src/a.ts", "src/b.ts"}},
      {{"/Users/me/site"}, {""}},
      {{"/Users/me"}, {""}},
      {{"/"}, {""}},
      {{"/Users/me/site/node_modules/x", "/Users/me/site/.git/index"}, {}},
      {{"/Users/me/site2/a", "/Users/other"}, {}},
  };
  for (const auto& [paths, expected] : cases) {
    EXPECT_EQ(changed_rels(root, paths), expected);
  }
}

using zr::testing::watches_in_use;

void write(const fs::path& file, const std::string& text = "x") {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// Lets the coarse clock that file times come from pass every change made so far: a fixture
// written just before a watch must not pass for changes made during its walk.
void let_clock_pass() {
  timespec written{}, now{};
  ::clock_gettime(CLOCK_REALTIME, &written);
  do {
    std::this_thread::yield();
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  } while (now.tv_sec < written.tv_sec ||
           (now.tv_sec == written.tv_sec && now.tv_nsec <= written.tv_nsec));
}

struct Watching {
  testing::TempHome t;
  fs::path root = t.folder("proj");
  testing::RecordingPlatform platform;  // outlives the watcher and its flush threads
  TreeWatch watch;

  // Watches `folder` and waits for the outcome, which comes once the walk of the tree has ended.
  Status start(const std::string& folder) {
    let_clock_pass();
    std::promise<Status> walked;
    auto outcome = walked.get_future();
    watch.watch(platform, folder, [&walked](Status s) { walked.set_value(std::move(s)); });
    return outcome.get();
  }
  // Every path reported so far, in any batch.
  Paths reported() {
    Paths all;
    for (const auto& e : platform.events()) {
      const auto paths = e.payload.at("paths").get<Paths>();
      all.insert(paths.begin(), paths.end());
    }
    return all;
  }
  // Waits until every one of `paths` has been reported.
  // A walk of a large tree on a loaded machine may go for seconds without an event.
  bool wait_reported(const Paths& paths) {
    for (;;) {
      const Paths all = reported();
      if (std::includes(all.begin(), all.end(), paths.begin(), paths.end())) return true;
      if (!platform.wait_for_events(platform.events().size() + 1, std::chrono::seconds(30)))
        return false;
    }
  }
  Paths paths_of(size_t event) {
    const auto events = platform.events();
    EXPECT_EQ(events.at(event).event, "fs-change");
    return events.at(event).payload.at("paths").get<Paths>();
  }
  // Waits for the next event, then a while longer so that a stray one would show.
  Paths next_batch() {
    const size_t seen = platform.events().size();
    EXPECT_TRUE(platform.wait_for_events(seen + 1));
    std::this_thread::sleep_for(3 * kBatchDelay);
    EXPECT_EQ(platform.events().size(), seen + 1);
    return paths_of(seen);
  }
};

TEST(TreeWatch, BatchesABurstIntoOneEvent) {
  Watching w;
  write(w.root / "src/app.tsx");
  fs::create_directory_symlink(w.root, w.t.home() / "proj-link");
  ASSERT_TRUE(w.start((w.t.home() / "proj-link").string()));

  write(w.root / "src/app.tsx", "one");
  write(w.root / "src/app.tsx", "two");
  for (int i = 0; i < 10; ++i) write(w.root / ("f" + std::to_string(i) + ".txt"));
  Paths expected{"src/app.tsx"};
  for (int i = 0; i < 10; ++i) expected.insert("f" + std::to_string(i) + ".txt");
  EXPECT_EQ(w.next_batch(), expected);
}

TEST(TreeWatch, ServiceFoldersAndReadsStaySilentAndCostNoWatches) {
  Watching w;
  for (int i = 0; i < 20; ++i) write(w.root / "node_modules" / ("p" + std::to_string(i)) / "i.js");
  write(w.root / ".git/objects/ab/cd");
  write(w.root / "src/readme.md", "text");
  const size_t before = watches_in_use();
  ASSERT_TRUE(w.start(w.root.string()));
  EXPECT_EQ(watches_in_use() - before, 2u);  // the project folder and src

  for (const char* path : {"node_modules/p1/i.js", "node_modules/new/deep/x.js", ".git/index",
                           "dist/out.js", ".next/cache/a", ".turbo/log", "src/.DS_Store"}) {
    write(w.root / path);
  }
  std::string text;
  std::ifstream(w.root / "src/readme.md") >> text;
  ASSERT_EQ(text, "text");
  EXPECT_EQ(watches_in_use() - before, 2u);
  // A change after them: had they been reported, they would be here or before it.
  write(w.root / "sentinel.txt");
  EXPECT_EQ(w.next_batch(), Paths{"sentinel.txt"});
}

TEST(TreeWatch, FollowsNewAndMovedFolders) {
  Watching w;
  write(w.root / "a/sub/old.txt");
  ASSERT_TRUE(w.start(w.root.string()));

  // Made and filled at once: the files may come before the folder's watch does.
  write(w.root / "new/deep/f.txt");
  const Paths first = w.next_batch();
  EXPECT_TRUE(first.count("new/deep/f.txt")) << ::testing::PrintToString(first);
  write(w.root / "new/deep/g.txt");
  EXPECT_EQ(w.next_batch(), Paths{"new/deep/g.txt"});

  fs::create_directories(w.root / "b");
  fs::rename(w.root / "a/sub", w.root / "b/sub");
  const Paths moved = w.next_batch();
  EXPECT_TRUE(moved.count("a/sub") && moved.count("b/sub")) << ::testing::PrintToString(moved);
  write(w.root / "b/sub/old.txt", "changed");
  EXPECT_EQ(w.next_batch(), Paths{"b/sub/old.txt"});

  fs::rename(w.root, w.t.home() / "proj-moved");
  EXPECT_EQ(w.next_batch(), Paths{""});
}

TEST(TreeWatch, EachWatchReplacesTheLastAndEmptyStops) {
  Watching w;
  const fs::path other = w.t.folder("other");
  ASSERT_TRUE(w.start(w.root.string()));
  EXPECT_EQ(w.start(w.t.outside().string()).error(), "только внутри домашней папки");
  ASSERT_TRUE(w.start(""));
  write(w.root / "unwatched.txt");
  ASSERT_TRUE(w.start(other.string()));
  write(w.root / "unwatched2.txt");
  write(other / "seen.txt");
  EXPECT_EQ(w.next_batch(), Paths{"seen.txt"});
  EXPECT_EQ(w.start((w.t.home() / "missing").string()).error(), system_text(ENOENT));
  write(other / "after-failure.txt");
  ASSERT_TRUE(w.start(other.string()));
  write(other / "again.txt");
  EXPECT_EQ(w.next_batch(), Paths{"again.txt"});
}

// 40 × 75 folders, each with a file: walked watch by watch, this takes a while.
void large_tree(const fs::path& root) {
  for (int i = 0; i < 40; ++i)
    for (int j = 0; j < 75; ++j)
      write(root / ("d" + std::to_string(i)) / ("e" + std::to_string(j)) / "f.txt");
  let_clock_pass();
}

TEST(TreeWatch, ALargeTreeIsWalkedOffTheCallersThreadAndLosesNoChange) {
  Watching w;
  large_tree(w.root);
  const size_t before = watches_in_use();
  std::promise<std::thread::id> walked_on;
  auto walker = walked_on.get_future();
  std::atomic<int> outcomes{0};
  w.watch.watch(w.platform, w.root.string(), [&](Status s) {
    EXPECT_TRUE(s) << s.error();
    if (outcomes++ == 0) walked_on.set_value(std::this_thread::get_id());
  });
  // Made while the walk may still be going on: in folders it has passed, folders it has yet to
  // reach and folders that did not exist when it began.
  const Paths made{"d0/e0/new.txt", "d39/e74/new.txt", "d20/fresh/deep/g.txt", "late/h.txt"};
  for (const auto& rel : made) write(w.root / rel);

  EXPECT_NE(walker.get(), std::this_thread::get_id());
  EXPECT_TRUE(w.wait_reported(made)) << ::testing::PrintToString(w.reported());
  EXPECT_EQ(watches_in_use() - before, 1u + 40u + 40u * 75u + 3u);  // and fresh, fresh/deep, late
  EXPECT_EQ(outcomes.load(), 1);
}

TEST(TreeWatch, StoppingOrReplacingMidWalkEndsItCleanly) {
  Watching w;
  large_tree(w.root);
  const fs::path other = w.t.folder("other");
  const size_t before = watches_in_use();
  std::atomic<int> outcomes{0};
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    w.watch.watch(w.platform, w.root.string(), [&](Status s) {
      EXPECT_TRUE(s) << s.error();
      ++outcomes;
    });
    // Alternately stopped and replaced by a small watch, while the walk is under way.
    if (round % 2 == 0) {
      ASSERT_TRUE(w.start(""));
    } else {
      ASSERT_TRUE(w.start(other.string()));
    }
  }
  EXPECT_EQ(outcomes.load(), kRounds) << "every call is answered once";
  EXPECT_EQ(watches_in_use() - before, 1u) << "only the small folder is watched";
  write(w.root / "d1/e1/after.txt");
  write(other / "seen.txt");
  EXPECT_EQ(w.next_batch(), Paths{"seen.txt"});
}

}  // namespace
}  // namespace zr
