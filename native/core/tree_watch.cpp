/*
 * Watches one project folder at a time and turns the watcher's path reports into batched
 * "fs-change" events. The watcher callback maps absolute paths to project-relative texts through
 * changed_rels and passes them to collect. collect adds them to the shared Pending set, and the
 * first addition to an empty set starts a flush thread, which sleeps, takes the whole set and
 * emits it. The flushing count lets the destructor wait for these threads.
 */
#include "core/tree_watch.h"

#include <condition_variable>
#include <set>
#include <thread>

#include "core/confine.h"
#include "core/dir_watcher.h"
#include "core/home.h"
#include "core/platform.h"
#include "core/threads.h"

namespace zr {

namespace fs = std::filesystem;

struct TreeWatch::Pending {
  std::mutex mutex;
  // Ordered and unique: a path reported several times within one batch is emitted once.
  std::set<std::string> paths;
  int flushing = 0;  // flush threads that have not finished
  std::condition_variable flushed;
};

namespace {

void flush_later(Platform& platform, std::shared_ptr<TreeWatch::Pending> pending) {
  spawn_detached([&platform, pending = std::move(pending)] {
    std::this_thread::sleep_for(kBatchDelay);
    std::set<std::string> batch;
    {
      std::lock_guard lock(pending->mutex);
      // Emptying the set under the lock makes the next collect open a new batch. The emit then
      // runs without the lock, so the watcher can keep adding paths meanwhile.
      batch.swap(pending->paths);
    }
    if (!batch.empty()) {
      platform.emit("fs-change", {{"paths", nlohmann::json(batch)}});
    }
    std::lock_guard lock(pending->mutex);
    // The count drops only after the emit, so the destructor's wait also covers an emit in
    // progress.
    --pending->flushing;
    pending->flushed.notify_all();
  });
}

void collect(Platform& platform, const std::shared_ptr<TreeWatch::Pending>& pending,
             std::vector<std::string> rels) {
  // Paths that all fall outside the root neither open a batch nor start a thread.
  if (rels.empty()) return;
  std::lock_guard lock(pending->mutex);
  // Changes at 0 ms and 50 ms share one batch: only the first finds the set empty, so one thread
  // emits both about 180 ms after the first.
  const bool opens_batch = pending->paths.empty();
  pending->paths.insert(rels.begin(), rels.end());
  if (opens_batch) {
    // Counted under the lock before the thread exists, so the destructor can never see zero while
    // a flush is about to start.
    ++pending->flushing;
    flush_later(platform, pending);
  }
}

}  // namespace

std::vector<std::string> changed_rels(const fs::path& root, const std::vector<fs::path>& paths) {
  std::vector<std::string> out;
  for (const auto& path : paths) {
    if (auto rel = rel_under(root, path)) {
      out.push_back(std::move(*rel));
    } else if (is_inside(root, path)) {
      out.emplace_back();  // the project folder or a folder above it
    }
  }
  return out;
}

TreeWatch::TreeWatch() : pending_(std::make_shared<Pending>()) {}

TreeWatch::~TreeWatch() {
  {
    std::lock_guard lock(watcher_mutex_);
    // Stopping the watcher first ends new collect calls, so the wait below cannot be outrun by a
    // fresh batch.
    watcher_.reset();
  }
  std::unique_lock lock(pending_->mutex);
  pending_->flushed.wait(lock, [&] { return pending_->flushing == 0; });
}

void TreeWatch::watch(Platform& platform, const std::string& root,
                      std::function<void(Status)> done) {
  std::lock_guard lock(watcher_mutex_);
  // Stopping the old watcher cuts its walk short and waits for its thread.
  watcher_.reset();
  if (root.empty()) return done({});
  auto canonical = existing_inside_home(root);
  if (!canonical) return done(fail(canonical.error()));
  auto started = watch_tree(
      canonical.value(),
      [&platform, pending = pending_,
       base = canonical.value()](const std::vector<fs::path>& paths) {
        collect(platform, pending, changed_rels(base, paths));
      },
      done);
  if (!started) return done(fail(started.error()));
  watcher_ = std::move(started).value();
}

}  // namespace zr
