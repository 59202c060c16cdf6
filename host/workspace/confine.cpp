/*
 * Resolves relative paths from the window against a project root, using the application's
 * confinement helpers and returning this host's Result.
 */
#include "workspace/confine.h"

namespace zhost {

namespace fs = std::filesystem;

namespace {

// Turns an application Result's error into a failed path Result, keeping its text.
template <class T>
Result<fs::path> failure(const zr::Result<T>& r) {
  return fail(r.error());
}

}  // namespace

Result<fs::path> resolve_in_project(const fs::path& root, const std::string& rel, bool allow_root) {
  auto normal = valid_rel(rel);
  // An empty relative path with allow_root gives the project folder itself, which must exist
  // inside the home folder; anything else must name an existing item.
  if (allow_root && normal && normal.value().empty()) {
    auto folder = existing_inside_home(root.string());
    if (!folder) return failure(folder);
    return folder.value();
  }
  auto resolved = zr::resolve_existing(root.string(), rel);
  if (!resolved) return failure(resolved);
  return resolved.value().item;
}

Result<fs::path> resolve_for_write(const fs::path& root, const std::string& rel) {
  auto folder = existing_inside_home(root.string());
  if (!folder) return failure(folder);
  auto normal = valid_rel(rel);
  if (!normal) return failure(normal);
  if (normal.value().empty()) return fail("корень проекта так менять нельзя");
  // Refuses a path when any of its segments is a service name.
  for (const auto& segment : fs::path(normal.value()))
    if (is_service_name(segment.string())) return fail("служебные папки не трогаем");
  const fs::path& base = folder.value();
  fs::path target = base / normal.value();
  // The parent folder is resolved to its real path and must lie in the project, so a link among
  // the parents cannot lead outside; the file name is then joined to that real parent.
  auto parent = zr::real_path(target.parent_path());
  if (!parent) return fail("нет такой папки");
  if (!is_inside(parent.value(), base)) return fail("путь вне проекта");
  target = parent.value() / target.filename();
  std::error_code ec;
  // A final link is followed, and its target must also lie in the project.
  if (fs::is_symlink(fs::symlink_status(target, ec))) {
    auto resolved = zr::real_path(target);
    if (!resolved || !is_inside(resolved.value(), base)) return fail("путь вне проекта");
    target = resolved.value();
  }
  if (fs::is_directory(target, ec)) return fail("это папка");
  return target;
}

}  // namespace zhost
