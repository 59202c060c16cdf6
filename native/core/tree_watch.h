#pragma once
// The project tree watcher: one recursive watch at a time, changes reported in batches as the
// `fs-change` event, 180 ms after the first change of each batch.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/result.h"

namespace zr {

class DirWatcher;
class Platform;

inline constexpr std::chrono::milliseconds kBatchDelay{180};

class TreeWatch {
 public:
  TreeWatch();
  // Stops the watch and waits for a batch in flight, so nothing is emitted afterwards.
  ~TreeWatch();
  TreeWatch(const TreeWatch&) = delete;
  TreeWatch& operator=(const TreeWatch&) = delete;

  // Replaces the current watch; an empty root only stops it. The walk of a large tree takes a
  // while, so it runs on the watcher's own thread and the call returns before it ends: `done`
  // gets the outcome once, at once when the folder cannot be watched at all, else from that
  // thread when the walk has ended or was cut short by the next call. A failure below the
  // folder (too few watches, say) leaves the watch running over what could be watched.
  void watch(Platform& platform, const std::string& root, std::function<void(Status)> done);

  struct Pending;  // the paths of the open batch, shared with the watcher and the flush thread

 private:
  std::shared_ptr<Pending> pending_;
  std::mutex watcher_mutex_;
  std::unique_ptr<DirWatcher> watcher_;
};

// The project-relative texts for the absolute paths a watcher reported: "" for the project
// folder itself or a folder that holds it; nothing for service folders or paths elsewhere.
std::vector<std::string> changed_rels(const std::filesystem::path& root,
                                      const std::vector<std::filesystem::path>& paths);

}  // namespace zr
