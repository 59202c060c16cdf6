#pragma once
// What the tests and the benchmarks read back from the system: the inotify watches this process
// holds.

#include <filesystem>
#include <fstream>
#include <string>

namespace zr::testing {

// The inotify watches this process holds.
inline size_t watches_in_use() {
  namespace fs = std::filesystem;
  size_t count = 0;
  for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (fs::read_symlink(fd.path(), ec).string() != "anon_inode:inotify") continue;
    std::ifstream info("/proc/self/fdinfo/" + fd.path().filename().string());
    for (std::string line; std::getline(info, line);) count += line.rfind("inotify wd:", 0) == 0;
  }
  return count;
}

}  // namespace zr::testing
