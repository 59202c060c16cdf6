#pragma once
// One open terminal: its shell, and the thread that streams the output to the page and feeds the
// queued input to the terminal without ever blocking the caller.

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "core/pty_process.h"
#include "core/result.h"

namespace zr {

class Platform;

// Wakes the session's thread from its wait on the terminal; made before the shell starts, so
// that a failure leaves nothing running.
struct WakePipe {
  int read = -1, write = -1;
};
Result<WakePipe> make_wake_pipe();

class TermSession {
 public:
  // Takes the shell's terminal and the pipe, and starts the session's thread.
  TermSession(Platform& platform, std::uint32_t id, ShellProcess process, WakePipe wake);
  ~TermSession();  // stops the thread if still running and closes the terminal
  TermSession(const TermSession&) = delete;
  TermSession& operator=(const TermSession&) = delete;

  void write(std::string data, std::function<void(Status)> done);
  Status resize(std::uint16_t cols, std::uint16_t rows);
  pid_t pid() const { return pid_; }
  // Ends the thread; input still queued fails with "терминал закрыт".
  void stop();

 private:
  struct Input {
    std::string data;
    std::function<void(Status)> done;
    size_t written = 0;
  };

  void run();
  void poke();
  void write_queued(bool hung_up);

  Platform& platform_;
  const std::uint32_t id_;
  const int master_;
  const pid_t pid_;
  const WakePipe wake_;
  std::mutex mutex_;
  std::deque<Input> input_;
  bool closing_ = false;
  std::thread thread_;
};

}  // namespace zr
