#pragma once
// The agent host: its process, the line written to its standard input, and the reader that
// routes every line it writes.

#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace zr {

class CloseGuard;
class Platform;

inline constexpr const char* kHostNotRunning = "хост агента не запущен";
inline constexpr std::uintmax_t kLogRotateBytes = 5'242'880;

class Host {
 public:
  Host() = default;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  ~Host();

  // Writes one line and "\n" completely, under the input lock, so lines never interleave.
  Status write(std::string_view line);

  // Queues a line for a writer thread of its own, so a caller on the event loop never waits on a
  // host that does not read; lines queued here are written in order, and `done` runs on that
  // thread with the outcome.
  void write_async(std::string line, std::function<void(Status)> done);

  // Takes ownership of the write end of the host's input; an earlier one is closed.
  void set_input(int fd);
  // Records the host's process; an earlier one is forgotten without being killed.
  void set_child(pid_t pid);
  // Takes the process out, if any (at exit).
  std::optional<pid_t> take_child();

 private:
  std::mutex input_mutex_;
  int input_fd_ = -1;
  std::mutex child_mutex_;
  std::optional<pid_t> child_;

  struct Queued {
    std::string line;
    std::function<void(Status)> done;
  };
  void drain_queue();
  std::mutex queue_mutex_;
  std::condition_variable queue_changed_;
  std::deque<Queued> queue_;
  bool stopping_ = false;
  std::thread writer_;
};

// Where the host is and what it gets.
struct HostLaunch {
  std::filesystem::path executable;
  std::vector<std::pair<std::string, std::string>> extra_env;
  std::optional<std::filesystem::path> log_dir;  // nothing: the host inherits standard error
};

// The host executable next to the running one, or the bare name for a search of PATH.
std::filesystem::path host_executable(const std::optional<std::filesystem::path>& own_exe);

// Creates the log folder, rotates host.log when it is larger than 5 MiB, opens it for appending.
// Gives -1 when the log cannot be opened.
int open_host_log(const std::filesystem::path& dir);

// Hands one host service request (the whole message) to whoever serves it.
using RequestHandler = std::function<void(nlohmann::json request)>;

// Starts the host process and its reader thread. The failure text is the caller's to print.
Status start_host(const HostLaunch& launch, Host& host, CloseGuard& guard, Platform& platform,
                  RequestHandler on_request);

// Reads lines from `fd` until it ends and routes each; then emits `hostExit` and closes `fd`.
void read_host_output(int fd, CloseGuard& guard, Platform& platform,
                      const RequestHandler& on_request);

// At exit: kills the host with SIGKILL, without waiting for it.
void kill_host(Host& host);

}  // namespace zr
