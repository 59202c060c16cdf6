#pragma once
// The preview server's log and state as the window's "Сервер" tab shows them: every run keeps
// its output (the newest part of it), and the log is streamed to the window only while the
// window watches it (`shell.serverWatch`); starting to watch sends what was missed.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/module.h"

namespace zhost::preview {

class ServerLog {
 public:
  static constexpr std::size_t kKeepBytes = 256 * 1024;

  explicit ServerLog(Outbox& out) : out_(out) {}

  // A new run for the project folder `dir`: the log starts empty. Returns the run's number.
  unsigned begin(const std::string& dir);
  // Appends output of run `run` (dropped once another run began); invalid UTF-8 is replaced.
  void write(unsigned run, std::string_view text);
  // Sends `shell.serverInfo` and remembers it for a window that starts watching later.
  void info(bool running, int port, std::optional<long> pid);
  void watch(bool on);

  std::string text() const;

 private:
  Outbox& out_;
  mutable std::mutex mutex_;
  unsigned run_ = 0;
  std::string dir_;
  std::string text_;
  bool watching_ = false;
  std::optional<json> info_;
};

}  // namespace zhost::preview
