/*
 * Classifies a project folder. A non-empty string "dev" script in a readable package.json wins,
 * then a top-level index.html, otherwise nothing. A broken package.json is an error only when
 * there is no index.html.
 */
#include "preview/site_kind.h"

#include <fstream>
#include <nlohmann/json.hpp>

namespace zhost::preview {
namespace fs = std::filesystem;

Result<SiteKind> site_kind(const fs::path& root) {
  std::error_code ec;
  const bool has_index = fs::is_regular_file(root / "index.html", ec);
  const fs::path manifest = root / "package.json";
  bool broken = false;
  if (fs::is_regular_file(manifest, ec)) {
    std::ifstream in(manifest);
    // Parsed without exceptions; a failed parse yields a discarded value.
    const json pkg = json::parse(in, nullptr, false);
    if (pkg.is_discarded() || !pkg.is_object()) {
      broken = true;
    } else if (const auto scripts = pkg.find("scripts");
               scripts != pkg.end() && scripts->is_object()) {
      const auto dev = scripts->find("dev");
      if (dev != scripts->end() && dev->is_string() && !dev->get<std::string>().empty()) {
        return SiteKind::dev;
      }
    }
  }
  if (has_index) return SiteKind::plain;
  if (broken) return fail("Не удалось прочитать package.json: в файле ошибка.");
  return SiteKind::none;
}

}  // namespace zhost::preview
