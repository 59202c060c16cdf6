#pragma once
// The project's dev server as a child process: a fixed command run by /bin/sh in the project
// folder, in a process group of its own so that stopping it ends everything it started. If the
// host itself is killed (the application is quit with SIGKILL), a small guard in that group sees
// its pipe to the host close and ends the group, so no server is left holding its port.

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/module.h"

namespace zhost::preview {

struct DevCommand {
  std::filesystem::path cwd;
  std::string command;                                   // a shell command line of our own
  std::vector<std::pair<std::string, std::string>> env;  // added to the host's environment
};

class DevProcess {
 public:
  using Output = std::function<void(std::string_view)>;  // valid UTF-8, as it comes
  using Exit = std::function<void(int code)>;            // 128 + signal when killed

  static Result<std::unique_ptr<DevProcess>> start(const DevCommand& cmd, Output output, Exit exit);
  // Ends the group (SIGTERM, SIGKILL after a grace period) and waits for the output to end.
  // `exit` is not called for an end asked for here.
  ~DevProcess();
  DevProcess(const DevProcess&) = delete;
  DevProcess& operator=(const DevProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Loopback ports the output has named so far, in order.
  std::vector<int> mentioned_ports() const;

 private:
  DevProcess() = default;
  void read_output();

  pid_t pid_ = -1;
  int out_fd_ = -1;    // the child's standard output and error
  int guard_fd_ = -1;  // held open for the guard; closing it ends the group
  int wake_r_ = -1, wake_w_ = -1;
  Output output_;
  Exit exit_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::condition_variable ended_cv_;
  bool ended_ = false;
  std::vector<int> ports_;
  std::thread reader_;
};

}  // namespace zhost::preview
