// inotify: one watch per folder, added as folders appear, never inside service folders.
#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "core/confine.h"
#include "core/dir_watcher.h"
#include "core/home.h"

namespace zr {

namespace fs = std::filesystem;

namespace {

// Changes only: opening, reading and closing are access events and are never subscribed.
constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM |
                                IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                IN_DONT_FOLLOW | IN_EXCL_UNLINK;

// Folders that may vanish or be unreadable while the tree is walked; they are simply not watched.
bool skippable(int err) { return err == ENOENT || err == ENOTDIR || err == EACCES || err == ELOOP; }

// Whether the folder's entries may have changed since `since`, a reading of the coarse clock
// that file times come from: a change within the same tick before it counts too, so none made
// after it is missed.
bool changed_since(const fs::path& folder, const timespec& since) {
  struct stat st;
  if (::lstat(folder.c_str(), &st) != 0) return false;
  return st.st_ctim.tv_sec > since.tv_sec ||
         (st.st_ctim.tv_sec == since.tv_sec && st.st_ctim.tv_nsec >= since.tv_nsec);
}

Failure watch_error(int err) {
  if (err == ENOSPC)
    return fail("не хватает наблюдений inotify: увеличьте fs.inotify.max_user_watches");
  return fail(system_text(err));
}

// Threads: the caller's thread creates the descriptors, places the root's watch, starts the
// delivery thread and, in the destructor, stops it. Everything else, the walk of the tree and
// `paths_` among it, belongs to the delivery thread; `stopping_` is the only state both touch.
class InotifyWatcher : public DirWatcher {
 public:
  InotifyWatcher(int fd, int wake, fs::path root, ChangeSink sink, WalkDone walked)
      : fd_(fd),
        wake_(wake),
        root_(std::move(root)),
        sink_(std::move(sink)),
        walked_(std::move(walked)) {}

  ~InotifyWatcher() override {
    if (thread_.joinable()) {
      // Cuts a walk in progress short at its next folder; the wake ends the wait for events.
      stopping_.store(true, std::memory_order_relaxed);
      const std::uint64_t one = 1;
      (void)::write(wake_, &one, sizeof one);
      thread_.join();
    }
    ::close(fd_);
    ::close(wake_);
  }

  // Watches `dir` and every folder below it; `found` gets every item met on the way, or with
  // `since` only the items of folders changed since then. Gives 0 or the first errno of `dir`
  // itself or, below it, one that is not a folder disappearing or being unreadable.
  int add_tree(const fs::path& dir, std::vector<fs::path>* found, const timespec* since = nullptr) {
    std::vector<fs::path> todo{dir};
    int first_error = 0;
    while (!todo.empty() && !stopping_.load(std::memory_order_relaxed)) {
      const fs::path folder = std::move(todo.back());
      todo.pop_back();
      const int wd = ::inotify_add_watch(fd_, folder.c_str(), kMask);
      if (wd < 0) {
        if ((folder == dir || !skippable(errno)) && first_error == 0) first_error = errno;
        continue;
      }
      paths_[wd] = folder;
      DIR* listing = ::opendir(folder.c_str());
      if (listing == nullptr) continue;
      const bool report = found != nullptr && (since == nullptr || changed_since(folder, *since));
      while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const fs::path item = folder / name;
        if (report) found->push_back(item);
        if (is_service_name(name)) continue;
        bool is_dir = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
          struct stat st;
          is_dir = ::lstat(item.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (is_dir) todo.push_back(item);
      }
      ::closedir(listing);
    }
    return first_error;
  }

  // The root's own watch, placed before the delivery thread starts: 0 or its errno.
  int watch_root() { return ::inotify_add_watch(fd_, root_.c_str(), kMask) < 0 ? errno : 0; }

  void start() {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      std::fputs("failed to spawn thread\n", stderr);
      std::abort();
    }
  }

 private:
  void drop_tree(const fs::path& dir) {
    for (auto it = paths_.begin(); it != paths_.end();) {
      if (is_inside(it->second, dir)) {
        ::inotify_rm_watch(fd_, it->first);
        it = paths_.erase(it);
      } else {
        ++it;
      }
    }
  }

  void handle(const inotify_event& event, std::vector<fs::path>& changed) {
    if (event.mask & IN_Q_OVERFLOW) {
      // Events were lost, folders created meanwhile among them: watch what is missing and
      // have the page read the whole tree again.
      add_tree(root_, nullptr);
      changed.push_back(root_);
      return;
    }
    const auto known = paths_.find(event.wd);
    if (known == paths_.end()) return;
    if (event.mask & IN_IGNORED) {
      paths_.erase(known);
      return;
    }
    const fs::path path = event.len > 0 ? known->second / event.name : known->second;
    changed.push_back(path);
    if (!(event.mask & IN_ISDIR) || event.len == 0) return;
    if (event.mask & IN_MOVED_FROM) drop_tree(path);
    // A new folder may have filled before its watch existed: report what is already inside.
    if ((event.mask & (IN_CREATE | IN_MOVED_TO)) && !is_service_name(event.name)) {
      add_tree(path, &changed);
    }
  }

  void run() {
    // Events of the folders watched so far wait in the queue while the walk goes on; a folder
    // made during the walk is either met by it or announced by such an event.
    // A folder the walk had yet to reach when something changed in it raised no event: its
    // change time tells, and its items are reported as changed.
    timespec began{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &began);
    std::vector<fs::path> changed_meanwhile;
    const int err = add_tree(root_, &changed_meanwhile, &began);
    walked_(err == 0 || stopping_.load(std::memory_order_relaxed) ? Status{}
                                                                  : Status(watch_error(err)));
    if (stopping_.load(std::memory_order_relaxed)) return;
    if (!changed_meanwhile.empty()) sink_(changed_meanwhile);
    alignas(inotify_event) char buffer[64 * 1024];
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return;
      std::vector<fs::path> changed;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        handle(*event, changed);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
      if (!changed.empty()) sink_(changed);
    }
  }

  const int fd_;
  const int wake_;
  const fs::path root_;
  const ChangeSink sink_;
  const WalkDone walked_;
  std::atomic<bool> stopping_{false};
  std::unordered_map<int, fs::path> paths_;  // watch descriptor to folder; delivery thread only
  std::thread thread_;
};

}  // namespace

Result<std::unique_ptr<DirWatcher>> watch_tree(const fs::path& root, ChangeSink sink,
                                               WalkDone walked) {
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return fail(system_text(errno));
  const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake < 0) {
    const int err = errno;
    ::close(fd);
    return fail(system_text(err));
  }
  auto watcher =
      std::make_unique<InotifyWatcher>(fd, wake, root, std::move(sink), std::move(walked));
  if (const int err = watcher->watch_root(); err != 0) {
    return watch_error(err);
  }
  watcher->start();
  return std::unique_ptr<DirWatcher>(std::move(watcher));
}

}  // namespace zr
