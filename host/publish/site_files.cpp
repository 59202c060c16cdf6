/*
 * Decides what a project's upload holds. It reads package.json to tell a site from an application
 * and to find its scripts, and it walks a folder into a sorted list of relative paths, leaving out
 * service names, .env files and, where asked, exports. Each helper rereads package.json from disk,
 * so every call sees the file as it is at that moment.
 */
#include "publish/site_files.h"

#include <algorithm>
#include <functional>

#include "base/atomic_file.h"
#include "core/confine.h"
#include "workspace/export_files.h"

namespace zhost::publish {

namespace fs = std::filesystem;

namespace {}  // namespace

// The project's own file: one that does not parse (the user may be editing it) is read as
// empty and left where it is, never set aside as stored data is.
json package_json(const fs::path& root) {
  std::error_code ec;
  if (!fs::is_regular_file(root / "package.json", ec)) return json::object();
  // Reading stops at 4 MiB; an unreadable or larger file counts as an empty object.
  auto text = read_file(root / "package.json", 4 * 1024 * 1024);
  if (!text.ok()) return json::object();
  // With exceptions off, a parse error yields a discarded value, which is not an object and so
  // becomes an empty object below; a valid array or number does the same.
  json pkg = json::parse(text.value(), nullptr, false);
  return pkg.is_object() ? pkg : json::object();
}

namespace {

bool has_script(const fs::path& root, const char* name) {
  json pkg = package_json(root);
  auto scripts = pkg.find("scripts");
  // A script set to an empty string or to a non-string counts as absent.
  return scripts != pkg.end() && scripts->is_object() && scripts->contains(name) &&
         (*scripts)[name].is_string() && !(*scripts)[name].get<std::string>().empty();
}

bool depends_on_server_framework(const fs::path& root) {
  json pkg = package_json(root);
  auto deps = pkg.find("dependencies");
  if (deps == pkg.end() || !deps->is_object()) return false;
  return deps->contains("next") || deps->contains("nuxt");
}

bool has_static_build(const fs::path& root) {
  std::error_code ec;
  // Only an index.html inside dist, out or build counts; an empty output folder does not make a
  // Next.js or Nuxt project a site.
  for (const char* name : {"dist", "out", "build"})
    if (fs::is_regular_file(root / name / "index.html", ec)) return true;
  return false;
}

// Matches .env and any .env.* such as .env.local; a name like x.env is kept.
bool secret_file(const std::string& name) { return name == ".env" || name.rfind(".env.", 0) == 0; }

using Skip = std::function<bool(const std::string& name, const std::string& rel)>;

Result<std::vector<std::string>> listed(const fs::path& folder, const Skip& skip) {
  std::error_code ec;
  std::vector<std::string> out;
  fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end;
  if (ec) return fail("Папка проекта не читается: " + ec.message());
  for (; it != end; it.increment(ec)) {
    if (ec) return fail("Папка проекта не читается: " + ec.message());
    const std::string name = it->path().filename().string();
    const std::string rel = it->path().lexically_relative(folder).generic_string();
    // A skipped folder is not entered, so nothing beneath it reaches the list either.
    if (zr::is_service_name(name) || skip(name, rel)) {
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    out.push_back(rel);
  }
  // A prefix sorts before its longer forms, so a folder's own path precedes every path inside it,
  // for example a, a-b, a/b.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

ProjectKind project_kind(const fs::path& root) {
  if (has_start_script(root)) return ProjectKind::app;
  if (depends_on_server_framework(root) && !has_static_build(root)) return ProjectKind::app;
  return ProjectKind::site;
}

bool has_build_script(const fs::path& root) { return has_script(root, "build"); }
bool has_start_script(const fs::path& root) { return has_script(root, "start"); }

Result<fs::path> build_output(const fs::path& root) {
  // The order here is dist, build, out, unlike has_static_build; the first folder present wins
  // even without an index.html, which site_files then checks.
  for (const char* name : {"dist", "build", "out"}) {
    std::error_code ec;
    if (fs::is_directory(root / name, ec)) return root / name;
  }
  return fail("Сборка прошла, но папки dist, build или out не появилось — выкладывать нечего");
}

Result<std::vector<std::string>> site_files(const fs::path& folder, bool project) {
  std::error_code ec;
  if (!fs::is_regular_file(folder / "index.html", ec))
    return fail("В " + std::string(project ? "проекте" : "папке сборки") +
                " нет index.html — сайту нечего показать");
  return listed(folder, [project](const std::string& name, const std::string& rel) {
    // Exports are skipped only when the project itself is uploaded; a build folder loses only its
    // .env files.
    return secret_file(name) || (project && is_export_path(rel));
  });
}

Result<std::vector<std::string>> app_files(const fs::path& root) {
  std::error_code ec;
  if (!fs::is_regular_file(root / "package.json", ec))
    return fail("В проекте нет package.json — приложению нечем собраться на сервере");
  return listed(root, [](const std::string& name, const std::string& rel) {
    // rel holds the folders too, so only .env.production at the project's top is kept; the same
    // name deeper down is dropped.
    return (secret_file(name) && rel != kAppEnvFile) || is_export_path(rel);
  });
}

}  // namespace zhost::publish
