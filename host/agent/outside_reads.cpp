/*
 * Decides where an absolute path a read tool asked for lies and whether it may be read. Paths
 * inside the project, judged against both the given and the canonical root, return none and are
 * left to the project's own rules. Anything else is resolved through its links, then matched
 * against the project root again, then each allowed folder. Otherwise it gets a candidate folder a
 * grant would open, refused when that is the disk root or the home folder or above it.
 */
#include "agent/outside_reads.h"

#include <cstdlib>

#include "core/home.h"

namespace zhost::agent {
namespace {

// The empty path stands for "does not exist or cannot be resolved", which callers test with
// empty().
fs::path canonical_or_empty(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  return ec ? fs::path() : c;
}

// A grant this wide would hand the model every file of the user.
bool too_wide(const fs::path& folder) {
  // Example: with home /Users/x, the folder /Users or /Users/x is too wide because home lies
  // inside it, while /Users/x/proj is not. With HOME unset, only the root is refused.
  if (folder == folder.root_path()) return true;
  const char* home = std::getenv("HOME");
  if (!home || !*home) return false;
  fs::path h = canonical_or_empty(home);
  return !h.empty() && zr::is_inside(h, folder);
}

Result<OutsidePlace> refused(const std::string& text) { return fail(text); }

}  // namespace

std::optional<Result<OutsidePlace>> outside_place(const fs::path& project_root,
                                                  const std::vector<std::string>& allowed,
                                                  const std::string& path) {
  // Relative paths return none.
  if (path.empty() || path.front() != '/') return std::nullopt;
  const fs::path given = fs::path(path).lexically_normal();
  const fs::path root = canonical_or_empty(project_root);
  // This lexical test runs before any link is followed, so a path written inside the project stays
  // with the project even when it is a link.
  if (zr::is_inside(given, project_root.lexically_normal()) ||
      (!root.empty() && zr::is_inside(given, root)))
    return std::nullopt;
  const fs::path item = canonical_or_empty(given);
  if (item.empty()) return refused("путь вне проекта");
  // A link from outside that leads back into the project reads the project's own file.
  if (!root.empty() && zr::is_inside(item, root)) return Result<OutsidePlace>({item, root, true});
  for (const std::string& a : allowed) {
    fs::path folder = canonical_or_empty(a);
    if (!folder.empty() && zr::is_inside(item, folder))
      return Result<OutsidePlace>({item, folder, true});
  }
  std::error_code ec;
  // For a file, a grant would open its parent folder.
  fs::path folder = fs::is_directory(item, ec) ? item : item.parent_path();
  if (too_wide(folder))
    return refused(
        "путь вне проекта: открыть агенту можно отдельную папку, а не весь диск или "
        "всю домашнюю папку");
  return Result<OutsidePlace>({item, folder, false});
}

}  // namespace zhost::agent
