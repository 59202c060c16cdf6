/*
 * Resolves paths given by the model to places inside a project folder. normalize_rel turns the raw
 * string into a relative path with "/" separators and no "..". existing_in_project and
 * writable_in_project then join that path to the canonical root and recheck it with checked_target
 * after links are followed. That refuses anything outside the root and, for writes, anything under
 * a service folder. writable_in_project walks folder by folder, so each existing link on the way
 * is resolved and checked before the next segment is added.
 */
#include "agent/project_paths.h"

#include <array>
#include <system_error>
#include <vector>

#include "core/home.h"

namespace zhost::agent {
namespace {

// Compared per segment, exactly and case-sensitively.
constexpr std::array<std::string_view, 6> kServiceNames = {".git",   "dist",      ".next",
                                                           ".turbo", ".DS_Store", "node_modules"};

// The appended "/" flushes the last segment, and empty segments are dropped, so "a//b/" gives
// ["a", "b"].
std::vector<std::string> segments(const std::string& rel) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : rel + "/") {
    if (c == '/') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  return out;
}

bool has_service_segment(const std::string& rel) {
  for (const std::string& s : segments(rel)) {
    if (is_service_name(s)) return true;
  }
  return false;
}

// Later checks compare against this canonical form, so a project reached through a link still
// contains its canonical targets.
Result<fs::path> canonical_root(const fs::path& root) {
  std::error_code ec;
  fs::path canon = fs::canonical(root, ec);
  if (ec) return fail(ec.message());
  if (!fs::is_directory(canon)) return fail("корень проекта — не папка");
  return canon;
}

// A canonical item inside the project, where no service folder is on the way.
Result<fs::path> checked_target(const fs::path& root, const fs::path& p, bool for_write) {
  // canonical follows every link, so a link whose own path is inside but whose target is outside
  // fails is_inside. A dangling link fails here and is reported as outside.
  std::error_code ec;
  fs::path canon = fs::canonical(p, ec);
  if (ec) return fail("путь вне проекта");
  if (!zr::is_inside(canon, root)) return fail("путь вне проекта");
  // Checked on the resolved path, so a link that points into .git is refused for writing too.
  if (for_write && has_service_segment(rel_of(root, canon))) {
    return fail("служебные папки не трогаем");
  }
  return canon;
}

}  // namespace

bool is_service_name(std::string_view name) {
  for (auto s : kServiceNames) {
    if (s == name) return true;
  }
  return false;
}

// Skips as many leading components of p as root has, without comparing them, so p must lie inside
// root. For example, root "/p" and p "/p/a/b" give "a/b", and p equal to root gives "".
std::string rel_of(const fs::path& root, const fs::path& p) {
  std::string out;
  auto q = p.begin();
  for (auto r = root.begin(); r != root.end() && q != p.end(); ++r, ++q) {}
  for (; q != p.end(); ++q) {
    if (q->empty()) continue;
    if (!out.empty()) out += '/';
    out += q->string();
  }
  return out;
}

Result<std::string> normalize_rel(const fs::path& root, const std::string& path) {
  std::string rel = path;
  for (char& c : rel) {
    if (c == '\\') c = '/';
  }
  // A path with a NUL byte is refused.
  if (rel.find('\0') != std::string::npos) return fail("путь вне проекта");
  if (!rel.empty() && rel.front() == '/') {
    // Models often repeat the absolute path they were shown; accept it inside the project.
    fs::path abs = fs::path(rel).lexically_normal();
    if (!zr::is_inside(abs, root)) return fail("путь вне проекта");
    rel = rel_of(root, abs);
  }
  std::string out;
  // "." is skipped and any ".." is refused, even one that stays inside, so "a/../b" fails. An
  // empty result means the root itself.
  for (const std::string& s : segments(rel)) {
    if (s == ".") continue;
    if (s == "..") return fail("путь вне проекта");
    if (!out.empty()) out += '/';
    out += s;
  }
  return out;
}

Result<fs::path> existing_in_project(const fs::path& root_in, const std::string& path) {
  auto root = canonical_root(root_in);
  if (!root.ok()) return root;
  auto rel = normalize_rel(root.value(), path);
  if (!rel.ok()) return fail(rel.error());
  fs::path p = root.value() / rel.value();
  std::error_code ec;
  // symlink_status counts a dangling link as existing, so it reaches checked_target and fails
  // there as outside.
  if (!fs::exists(fs::symlink_status(p, ec))) return fail("нет такого файла");
  return checked_target(root.value(), p, false);
}

Result<fs::path> writable_in_project(const fs::path& root_in, const std::string& path,
                                     bool create_folders) {
  auto root = canonical_root(root_in);
  if (!root.ok()) return root;
  auto rel = normalize_rel(root.value(), path);
  if (!rel.ok()) return fail(rel.error());
  // An empty path names the root, which is not a file.
  if (rel.value().empty()) return fail("укажите путь к файлу");
  // This lexical check comes first; checked_target repeats it once links are resolved.
  if (has_service_segment(rel.value())) return fail("служебные папки не трогаем");

  std::vector<std::string> parts = segments(rel.value());
  fs::path dir = root.value();
  bool missing = false;  // once a folder is missing, the rest of the way is new as well
  // Only the folder segments are walked; the last segment is the file.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    fs::path next = dir / parts[i];
    std::error_code ec;
    // An existing item is followed and checked, and `dir` becomes its resolved target. After the
    // first missing folder nothing further can exist, so the remaining segments are skipped.
    if (!missing && fs::exists(fs::symlink_status(next, ec))) {
      auto target = checked_target(root.value(), next, true);
      if (!target.ok()) return target;
      if (!fs::is_directory(target.value())) {
        return fail("на пути к файлу стоит файл, а не папка: " + parts[i]);
      }
      dir = target.value();
      continue;
    }
    missing = true;
    // create_directory returns false without an error when the folder already exists, so only a
    // real error fails. Without create_folders the path is extended but nothing is made.
    if (create_folders && !fs::create_directory(next, ec) && ec) {
      return fail(ec.message());
    }
    dir = next;
  }
  fs::path file = dir / parts.back();
  std::error_code ec;
  // A file under a new folder, or one not yet there, is returned unresolved because its folder was
  // already checked.
  if (missing || !fs::exists(fs::symlink_status(file, ec))) return file;
  auto target = checked_target(root.value(), file, true);
  if (!target.ok()) return target;
  if (fs::is_directory(target.value())) return fail("это папка, а не файл");
  return target;
}

}  // namespace zhost::agent
