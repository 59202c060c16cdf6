#pragma once
// A recursive watch of one folder, one backend per platform (inotify, FSEvents). The backend
// delivers the absolute paths that changed from a thread of its own; it leaves out access events
// (opened, read, closed), and when it may have lost events it delivers the watched folder itself,
// which means "read everything again". Destroying the watcher stops it: no delivery runs after.

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "core/result.h"

namespace zr {

class DirWatcher {
 public:
  virtual ~DirWatcher() = default;
};

using ChangeSink = std::function<void(const std::vector<std::filesystem::path>& paths)>;
// The end of the first walk of the tree: success, or the first failure below the root (what could
// be watched still is). Also called, with success, when the watcher is destroyed mid-walk.
using WalkDone = std::function<void(Status)>;

// Starts watching the canonical folder `root` and everything below it. Service folders
// (SERVICE_NAMES) are never watched inside where the backend can avoid it. Fails at once when
// `root` itself cannot be watched; the tree below is walked on the backend's own thread, which
// calls `walked` once at its end. No change is lost to the walk: those made meanwhile are queued
// or found by it.
Result<std::unique_ptr<DirWatcher>> watch_tree(const std::filesystem::path& root, ChangeSink sink,
                                               WalkDone walked);

}  // namespace zr
