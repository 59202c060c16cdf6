#include "publish/site_files.h"

#include <algorithm>

#include "base/atomic_file.h"
#include "core/confine.h"
#include "workspace/export_files.h"

namespace zhost::publish {

namespace fs = std::filesystem;

namespace {

bool has_script(const fs::path& root, const char* name) {
  std::error_code ec;
  if (!fs::is_regular_file(root / "package.json", ec)) return false;
  json pkg = read_json_or(root / "package.json", json::object());
  auto scripts = pkg.find("scripts");
  return scripts != pkg.end() && scripts->is_object() && scripts->contains(name) &&
         (*scripts)[name].is_string() && !(*scripts)[name].get<std::string>().empty();
}

bool secret_file(const std::string& name) { return name == ".env" || name.rfind(".env.", 0) == 0; }

}  // namespace

bool has_build_script(const fs::path& root) { return has_script(root, "build"); }
bool has_server_part(const fs::path& root) { return has_script(root, "start"); }

Result<fs::path> build_output(const fs::path& root) {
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
  std::vector<std::string> out;
  fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end;
  if (ec) return fail("Папка сайта не читается: " + ec.message());
  for (; it != end; it.increment(ec)) {
    if (ec) return fail("Папка сайта не читается: " + ec.message());
    const std::string name = it->path().filename().string();
    const std::string rel = it->path().lexically_relative(folder).generic_string();
    if (zr::is_service_name(name) || secret_file(name) || (project && is_export_path(rel))) {
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    out.push_back(rel);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace zhost::publish
