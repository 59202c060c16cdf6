#pragma once
// A temporary home folder: HOME points into a fresh folder for the test's lifetime, with a
// sibling folder outside it for links that lead out.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "temp_dir.h"

namespace zr::testing {

class TempHome {
 public:
  TempHome() {
    home_ = std::filesystem::canonical(dir_.path()) / "me";
    outside_ = std::filesystem::canonical(dir_.path()) / "me2";
    std::filesystem::create_directories(home_);
    std::filesystem::create_directories(outside_);
    if (const char* old = std::getenv("HOME")) saved_home_ = old;
    if (const char* old = std::getenv("USERPROFILE")) saved_profile_ = old;
    ::setenv("HOME", home_.c_str(), 1);
    ::unsetenv("USERPROFILE");
  }
  ~TempHome() {
    restore("HOME", saved_home_);
    restore("USERPROFILE", saved_profile_);
  }
  const std::filesystem::path& home() const { return home_; }
  const std::filesystem::path& outside() const { return outside_; }

  // Creates a folder (and its parents) under the home folder and gives its path.
  std::filesystem::path folder(const std::string& rel) const {
    std::filesystem::create_directories(home_ / rel);
    return home_ / rel;
  }
  std::filesystem::path file(const std::string& rel, const std::string& text = "x") const {
    std::filesystem::create_directories((home_ / rel).parent_path());
    std::ofstream(home_ / rel) << text;
    return home_ / rel;
  }

 private:
  static void restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  TempDir dir_;
  std::filesystem::path home_, outside_;
  std::optional<std::string> saved_home_, saved_profile_;
};

}  // namespace zr::testing
