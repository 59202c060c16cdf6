#pragma once
// A temporary home folder: HOME and XDG_DATA_HOME point into a fresh folder for the test's
// lifetime, with a sibling folder outside it for paths and links that lead out.

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>

#include "testing/temp_dir.h"

namespace zr::testing {

class TempHome {
 public:
  TempHome() : home_(dir_.path() / "home"), outside_(dir_.path() / "outside") {
    std::filesystem::create_directories(home_);
    std::filesystem::create_directories(outside_);
    for (std::size_t i = 0; i < std::size(kVariables); ++i) {
      if (const char* old = std::getenv(kVariables[i])) saved_[i] = old;
    }
    ::setenv("HOME", home_.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home_ / ".local" / "share").c_str(), 1);
    ::unsetenv("USERPROFILE");
  }
  ~TempHome() {
    for (std::size_t i = 0; i < std::size(kVariables); ++i) {
      if (saved_[i]) {
        ::setenv(kVariables[i], saved_[i]->c_str(), 1);
      } else {
        ::unsetenv(kVariables[i]);
      }
    }
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& home() const { return home_; }
  const std::filesystem::path& outside() const { return outside_; }

  // Creates a folder (and its parents) under the home folder and gives its path.
  std::filesystem::path folder(const std::string& rel) const {
    std::filesystem::create_directories(home_ / rel);
    return home_ / rel;
  }
  // Writes a file under the home folder and gives its path.
  std::filesystem::path file(const std::string& rel, const std::string& text = "x") const {
    return write_file(home_ / rel, text);
  }

 private:
  static constexpr const char* kVariables[] = {"HOME", "XDG_DATA_HOME", "USERPROFILE"};
  TempDir dir_;
  std::filesystem::path home_, outside_;
  std::optional<std::string> saved_[std::size(kVariables)];
};

}  // namespace zr::testing
