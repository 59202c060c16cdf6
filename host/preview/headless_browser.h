#pragma once
// Renders a page with a headless Chromium run as a child process: to PDF for the preview's
// export, to PNG for its screenshot. Each run gets a fresh profile folder and its own process
// group, so a time-out or the host's end takes every process of the browser with it.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/module.h"

namespace zhost {

struct BrowserSettings {
  std::filesystem::path executable;
  std::chrono::milliseconds limit{60000};
};

// Where this platform's Chromium is usually installed.
std::filesystem::path default_browser();

struct ShotSize {
  int width = 0;
  int height = 0;
  bool mobile = false;
};

// Window sizes a browser can lay out: the window's frame may measure nothing (a hidden pane)
// or far more than a screen.
ShotSize usable_shot_size(double width, double height, bool mobile);

class HeadlessBrowser {
 public:
  explicit HeadlessBrowser(BrowserSettings settings) : settings_(std::move(settings)) {}

  // The bytes of the PDF or PNG, or a Russian text saying why there are none.
  Result<std::string> pdf(const std::string& url);
  Result<std::string> png(const std::string& url, const ShotSize& size);

  // Kills the running browsers and refuses new runs: the host is ending.
  void stop();

 private:
  Result<std::string> render(const std::string& url, std::vector<std::string> flags,
                             const std::string& output_name);
  Status run(const std::vector<std::string>& argv, const std::filesystem::path& log);

  BrowserSettings settings_;
  std::mutex mutex_;
  std::set<pid_t> groups_;
  bool stopped_ = false;
};

}  // namespace zhost
