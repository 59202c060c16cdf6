#pragma once
// The code pane's files: folder listings, reading and saving, always inside the current
// project and never in its service folders.

#include <cstddef>
#include <filesystem>

#include "base/module.h"
#include "base/worker.h"

namespace zhost {

// Files of a project, service folders left out, counting stops at `cap`.
std::size_t count_files(const std::filesystem::path& root, std::size_t cap);

// Folders first, then files, each by name ignoring letter case; service names left out.
json list_folder(const std::filesystem::path& folder, const std::string& rel);

class FilesModule : public Module {
 public:
  // Files larger than this open as a read-only notice instead of their text.
  static constexpr std::uintmax_t kReadLimit = 2 * 1024 * 1024;

  FilesModule(Outbox& out, Worker& worker, Workspace& workspace)
      : out_(out), worker_(worker), workspace_(workspace) {}
  Handlers handlers() override;

 private:
  void list(const std::string& dir);
  void read(const std::string& path);
  void write(const std::string& path, const json& text);

  Outbox& out_;
  Worker& worker_;
  Workspace& workspace_;
};

}  // namespace zhost
