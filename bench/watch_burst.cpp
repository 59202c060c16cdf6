// The tree watcher under a burst: files written as fast as a process can into a project, once
// spread over ordinary folders and once under node_modules. Reports the fs-change events, the
// inotify watches in use and the CPU time this process spent watching (the writer is a child).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <thread>

#include "bench_util.h"
#include "core/tree_watch.h"
#include "testing/probes.h"
#include "testing/temp_home.h"

namespace fs = std::filesystem;
using namespace zr;
using namespace std::chrono_literals;

namespace {

class CountingPlatform : public bench::QuietPlatform {
 public:
  void emit(const std::string&, const nlohmann::json& payload) override {
    std::lock_guard lock(mutex_);
    ++events_;
    paths_ += payload.at("paths").size();
    last_ = bench::Clock::now();
  }
  // Waits until no event has come for a second.
  void settle() {
    for (;;) {
      std::this_thread::sleep_for(100ms);
      std::lock_guard lock(mutex_);
      if (bench::Clock::now() - last_ > 1s) return;
    }
  }
  size_t events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  size_t paths() const {
    std::lock_guard lock(mutex_);
    return paths_;
  }

 private:
  mutable std::mutex mutex_;
  size_t events_ = 0, paths_ = 0;
  bench::Clock::time_point last_ = bench::Clock::now();
};

using zr::testing::watches_in_use;

// The writer: small files spread over folders, as fast as one process can.
int write_files(const fs::path& base, int files, int folders) {
  for (int d = 0; d < folders; ++d) fs::create_directories(base / ("d" + std::to_string(d)));
  for (int i = 0; i < files; ++i) {
    const fs::path file = base / ("d" + std::to_string(i % folders)) / ("f" + std::to_string(i));
    if (FILE* f = std::fopen(file.c_str(), "w")) {
      std::fputs("x\n", f);
      std::fclose(f);
    }
  }
  return 0;
}

// Runs the writer as a process of its own, so that its CPU time is not counted here; gives the
// seconds the burst took.
double burst(const fs::path& base, int files, int folders) {
  const auto start = bench::Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const std::string n = std::to_string(files), m = std::to_string(folders);
    ::execl("/proc/self/exe", "zr_bench_watch", "--write", base.c_str(), n.c_str(), m.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status;
  ::waitpid(pid, &status, 0);
  return bench::since(start);
}

void scenario(const char* name, const fs::path& root, const fs::path& base, int files,
              int folders) {
  CountingPlatform platform;
  TreeWatch watch;
  fs::create_directories(root);
  const size_t watches_before = watches_in_use();
  std::promise<Status> walked;
  watch.watch(platform, root.string(), [&walked](Status s) { walked.set_value(std::move(s)); });
  if (auto started = walked.get_future().get(); !started) {
    std::printf("%s: fs_watch failed: %s\n", name, started.error().c_str());
    return;
  }
  const size_t watches_idle = watches_in_use();
  const double cpu_before = bench::cpu_seconds();
  const double seconds = burst(base, files, folders);
  platform.settle();
  const double cpu = bench::cpu_seconds() - cpu_before;
  std::printf(
      "%s: %d files in %d folders written in %.3f s (%.0f batches of 180 ms)\n"
      "  fs-change events: %zu carrying %zu paths\n"
      "  inotify watches: %zu when idle, %zu after the burst\n"
      "  CPU time of the watching process: %.3f s\n",
      name, files, folders, seconds, seconds / 0.18, platform.events(), platform.paths(),
      watches_idle - watches_before, watches_in_use() - watches_before, cpu);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--write") {
    return write_files(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  }
  const int files = argc > 1 ? std::atoi(argv[1]) : 10'000;
  const int folders = argc > 2 ? std::atoi(argv[2]) : 100;
  const int service_files = argc > 3 ? std::atoi(argv[3]) : 50'000;
  testing::TempHome home;
  scenario("project folders", home.home() / "a", home.home() / "a/src", files, folders);
  fs::create_directories(home.home() / "b/node_modules");
  scenario("node_modules", home.home() / "b", home.home() / "b/node_modules", service_files,
           service_files / 100);
  return 0;
}
