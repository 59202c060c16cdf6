#pragma once
// One run of the current project's site: its folder served at once, or its dev server started,
// waited for and put behind the intermediary. The state moves on by itself (the dev server
// comes up, fails, or ends) and `changed` says so, from the session's own threads.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "preview/dev_process.h"
#include "preview/server_log.h"
#include "preview/site_server.h"

namespace zhost::preview {

struct SessionOptions {
  std::string dev_command = "npm run dev";
  std::chrono::milliseconds ready_timeout = std::chrono::seconds(120);
};

class SiteSession {
 public:
  enum class Phase { starting, ready, failed };
  struct State {
    Phase phase = Phase::starting;
    bool dev = false;
    bool running = false;  // a server is up: ours, or the dev server's process
    int port = 0;          // the dev server's port, or ours for a plain site
    std::optional<long> pid;
    std::string url;               // ready: the address through the intermediary
    std::string origin;            // ready: the site's own address
    std::string failure;           // failed: the text for the window
    std::optional<int> exit_code;  // failed: the dev server's code when it ended while starting
  };
  using Changed = std::function<void()>;

  // Serves the folder; ready or failed on return.
  static std::unique_ptr<SiteSession> plain(const std::filesystem::path& root, ServerLog& log,
                                            unsigned run);
  // Starts the dev server; starting (or failed) on return.
  static std::unique_ptr<SiteSession> dev(const std::filesystem::path& root, ServerLog& log,
                                          unsigned run, const SessionOptions& options,
                                          Changed changed);
  // Stops the dev server and the intermediary; may take a few seconds.
  ~SiteSession();
  SiteSession(const SiteSession&) = delete;
  SiteSession& operator=(const SiteSession&) = delete;

  State state() const;

 private:
  SiteSession(const std::filesystem::path& root, ServerLog& log, unsigned run)
      : root_(root), log_(log), run_(run) {}
  void wait_ready(std::stop_token stop, std::chrono::milliseconds timeout);
  void exited(int code);
  void fail(std::string text);

  const std::filesystem::path root_;
  ServerLog& log_;
  const unsigned run_;
  Changed changed_;
  mutable std::mutex mutex_;
  State state_;
  std::unique_ptr<SiteServer> site_;
  std::unique_ptr<DevProcess> dev_;
  std::jthread waiter_;
};

}  // namespace zhost::preview
