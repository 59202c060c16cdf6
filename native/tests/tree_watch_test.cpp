#include "core/tree_watch.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <thread>

#include "core/home.h"
#include "probes.h"
#include "recording_platform.h"
#include "temp_home.h"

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

struct Watching {
  testing::TempHome t;
  fs::path root = t.folder("proj");
  testing::RecordingPlatform platform;  // outlives the watcher and its flush threads
  TreeWatch watch;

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
  ASSERT_TRUE(w.watch.watch(w.platform, (w.t.home() / "proj-link").string()));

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
  ASSERT_TRUE(w.watch.watch(w.platform, w.root.string()));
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
  ASSERT_TRUE(w.watch.watch(w.platform, w.root.string()));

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
  ASSERT_TRUE(w.watch.watch(w.platform, w.root.string()));
  EXPECT_EQ(w.watch.watch(w.platform, w.t.outside().string()).error(),
            "только внутри домашней папки");
  ASSERT_TRUE(w.watch.watch(w.platform, ""));
  write(w.root / "unwatched.txt");
  ASSERT_TRUE(w.watch.watch(w.platform, other.string()));
  write(w.root / "unwatched2.txt");
  write(other / "seen.txt");
  EXPECT_EQ(w.next_batch(), Paths{"seen.txt"});
  EXPECT_EQ(w.watch.watch(w.platform, (w.t.home() / "missing").string()).error(),
            system_text(ENOENT));
  write(other / "after-failure.txt");
  ASSERT_TRUE(w.watch.watch(w.platform, other.string()));
  write(other / "again.txt");
  EXPECT_EQ(w.next_batch(), Paths{"again.txt"});
}

}  // namespace
}  // namespace zr
