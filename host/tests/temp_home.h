#pragma once
// A temporary home folder for one test: HOME and XDG_DATA_HOME point into it while the test
// runs, and everything is removed afterwards.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace zhost::test {

class TempHome {
 public:
  TempHome() {
    char pattern[] = "/tmp/zr-host-test-XXXXXX";
    root_ = ::mkdtemp(pattern);
    root_ = std::filesystem::canonical(root_);
    home_ = root_ / "home";
    std::filesystem::create_directories(home_);
    if (const char* h = std::getenv("HOME")) old_home_ = h;
    if (const char* x = std::getenv("XDG_DATA_HOME")) old_xdg_ = x;
    ::setenv("HOME", home_.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home_ / ".local" / "share").c_str(), 1);
  }
  ~TempHome() {
    if (old_home_.empty()) ::unsetenv("HOME");
    else ::setenv("HOME", old_home_.c_str(), 1);
    if (old_xdg_.empty()) ::unsetenv("XDG_DATA_HOME");
    else ::setenv("XDG_DATA_HOME", old_xdg_.c_str(), 1);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  const std::filesystem::path& home() const { return home_; }
  // A folder beside the home folder, outside it.
  std::filesystem::path outside() const { return root_ / "outside"; }

  static void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  static std::string read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path root_, home_;
  std::string old_home_, old_xdg_;
};

}  // namespace zhost::test
