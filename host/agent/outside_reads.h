#pragma once
// Reading outside the project: the read tools may look into folders the user allowed ("Всегда
// для этой папки"), and nowhere else outside the project. A path is judged after its links are
// followed, so neither ".." nor a link leads out of an allowed folder.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/module.h"

namespace zhost::agent {

namespace fs = std::filesystem;

// The allowed folders, read at each call, and the way a new one is kept.
struct OutsideAccess {
  std::function<std::vector<std::string>()> folders;
  std::function<Status(const fs::path& folder)> allow;
};

struct OutsidePlace {
  fs::path item;    // the item, canonical
  fs::path folder;  // the allowed folder it lies in, or the one a grant would open
  bool allowed = false;
};

// Where a read tool's `path` lies when it names something outside the project: none for paths
// in the project (relative ones included: the project's own rules judge them). A failure when it
// is outside and no folder may be opened for it: it does not exist, or the folder would be the
// whole disk or the home folder.
std::optional<Result<OutsidePlace>> outside_place(const fs::path& project_root,
                                                  const std::vector<std::string>& allowed,
                                                  const std::string& path);

}  // namespace zhost::agent
