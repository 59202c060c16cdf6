#pragma once
// What the benchmarks share: a Platform that only counts, process CPU time.

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "core/platform.h"

namespace zr::bench {

// CPU time (user and system) this process has used so far, children not included.
inline double cpu_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

using Clock = std::chrono::steady_clock;

inline double since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Events go nowhere; the subclass looks at them.
class QuietPlatform : public Platform {
 public:
  void bring_forward() override {}
  void exit(int) override {}
  void set_zoom(double) override {}
  Status trash(const std::filesystem::path&) override { return {}; }
  Result<std::optional<std::string>> secret_get(const std::string&) override {
    return std::optional<std::string>();
  }
  Status secret_set(const std::string&, const std::string&) override { return {}; }
  Status secret_delete(const std::string&) override { return {}; }
  Status reveal(const std::filesystem::path&) override { return {}; }
  Status open_url(const std::string&) override { return {}; }
  Status open_with(const std::string&, const std::filesystem::path&) override { return {}; }
};

}  // namespace zr::bench
