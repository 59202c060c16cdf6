// FSEvents: one stream for the whole tree. The system watches every level itself, so service
// folders are left out by the tree watcher's filter rather than by placing watches.
#include <CoreServices/CoreServices.h>
#include <dispatch/dispatch.h>

#include <string>

#include "core/dir_watcher.h"

namespace zr {

namespace fs = std::filesystem;

namespace {

constexpr FSEventStreamEventFlags kLost =
    kFSEventStreamEventFlagMustScanSubDirs | kFSEventStreamEventFlagUserDropped |
    kFSEventStreamEventFlagKernelDropped | kFSEventStreamEventFlagRootChanged;

class FsEventsWatcher : public DirWatcher {
 public:
  FsEventsWatcher(fs::path root, ChangeSink sink, WalkDone walked)
      : root_(std::move(root)),
        sink_(std::move(sink)),
        walked_(std::move(walked)),
        queue_(dispatch_queue_create("ri.zorevo.tree-watch", DISPATCH_QUEUE_SERIAL)) {}

  ~FsEventsWatcher() override {
    if (stream_ != nullptr) {
      FSEventStreamStop(stream_);
      FSEventStreamInvalidate(stream_);
      FSEventStreamRelease(stream_);
      dispatch_sync(queue_, ^{});  // a delivery in progress finishes before the sink goes away
    }
    dispatch_release(queue_);
  }

  Status start() {
    CFStringRef path = CFStringCreateWithFileSystemRepresentation(nullptr, root_.c_str());
    CFArrayRef paths =
        CFArrayCreate(nullptr, reinterpret_cast<const void**>(&path), 1, &kCFTypeArrayCallBacks);
    FSEventStreamContext context{0, this, nullptr, nullptr, nullptr};
    stream_ = FSEventStreamCreate(
        nullptr, &FsEventsWatcher::deliver, &context, paths, kFSEventStreamEventIdSinceNow, 0.0,
        kFSEventStreamCreateFlagFileEvents | kFSEventStreamCreateFlagNoDefer |
            kFSEventStreamCreateFlagWatchRoot | kFSEventStreamCreateFlagUseCFTypes);
    CFRelease(paths);
    CFRelease(path);
    if (stream_ == nullptr) return fail("не удалось начать наблюдение за папкой");
    FSEventStreamSetDispatchQueue(stream_, queue_);
    if (!FSEventStreamStart(stream_)) {
      FSEventStreamInvalidate(stream_);
      FSEventStreamRelease(stream_);
      stream_ = nullptr;
      return fail("не удалось начать наблюдение за папкой");
    }
    // The system watches every level itself: there is no walk, so it ends at once, on the
    // delivery queue (the destructor drains the queue before `this` goes).
    FsEventsWatcher* self = this;
    dispatch_async(queue_, ^{ self->walked_(Status{}); });
    return {};
  }

 private:
  static void deliver(ConstFSEventStreamRef, void* info, size_t count, void* event_paths,
                      const FSEventStreamEventFlags flags[], const FSEventStreamEventId[]) {
    auto* self = static_cast<FsEventsWatcher*>(info);
    auto paths = static_cast<CFArrayRef>(event_paths);
    std::vector<fs::path> changed;
    for (size_t i = 0; i < count; ++i) {
      if (flags[i] & kLost) {
        changed.push_back(self->root_);
        continue;
      }
      auto text = static_cast<CFStringRef>(CFArrayGetValueAtIndex(paths, CFIndex(i)));
      char buffer[PATH_MAX * 4];
      if (CFStringGetFileSystemRepresentation(text, buffer, sizeof buffer)) {
        changed.emplace_back(buffer);
      }
    }
    if (!changed.empty()) self->sink_(changed);
  }

  const fs::path root_;
  const ChangeSink sink_;
  const WalkDone walked_;
  dispatch_queue_t queue_;
  FSEventStreamRef stream_ = nullptr;
};

}  // namespace

Result<std::unique_ptr<DirWatcher>> watch_tree(const fs::path& root, ChangeSink sink,
                                               WalkDone walked) {
  auto watcher = std::make_unique<FsEventsWatcher>(root, std::move(sink), std::move(walked));
  if (auto started = watcher->start(); !started) return fail(started.error());
  return std::unique_ptr<DirWatcher>(std::move(watcher));
}

}  // namespace zr
