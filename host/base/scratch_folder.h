#pragma once
// A private folder for one run's own files (an ssh configuration, a browser profile), made in
// the system's temporary folder and removed with everything in it when the run ends.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zhost {

class ScratchFolder {
 public:
  // `prefix` names the folder for whoever looks into the temporary folder: "zr-ssh".
  explicit ScratchFolder(const std::string& prefix) {
    std::error_code ec;
    auto base = std::filesystem::temp_directory_path(ec);
    std::string pattern =
        ((ec ? std::filesystem::path("/tmp") : base) / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data())) path_ = pattern;  // errno tells why not
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace zhost
