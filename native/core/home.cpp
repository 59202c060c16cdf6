/*
 * Finds the home folder from the environment, resolves paths to their canonical form and compares
 * them by whole segments; inside_home joins all three.
 */
#include "core/home.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "core/utf8.h"

namespace zr {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> text_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  std::string text(value);
  // A value that is not valid UTF-8 counts as unset, so HOME falls back to USERPROFILE.
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

}  // namespace

std::string system_text(int err) { return std::generic_category().message(err); }

fs::path home_dir() {
  if (auto home = text_variable("HOME")) return *home;
  if (auto profile = text_variable("USERPROFILE")) return *profile;
  return {};
}

Result<fs::path> real_path(const fs::path& path) {
  // realpath reads a C string that would end at an embedded NUL and resolve a shorter path, so
  // such paths fail with EINVAL.
  if (path.native().find('\0') != std::string::npos) return fail(system_text(EINVAL));
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return fail(system_text(errno));
  fs::path out(resolved);
  std::free(resolved);
  return out;
}

// Segments match whole, so "/home/ab" is not inside "/home/a"; an empty folder path contains
// everything.
bool is_inside(const fs::path& item, const fs::path& folder) {
  auto i = item.begin();
  for (const auto& part : folder) {
    if (part.empty()) continue;  // a trailing separator
    while (i != item.end() && i->empty()) ++i;
    if (i == item.end() || *i != part) return false;
    ++i;
  }
  return true;
}

std::optional<fs::path> inside_home(const fs::path& path) {
  // Both sides are resolved, so a link in home that points outside it is refused.
  const auto home = real_path(home_dir());
  if (!home) return std::nullopt;
  auto item = real_path(path);
  if (!item || !is_inside(item.value(), home.value())) return std::nullopt;
  return std::move(item).value();
}

}  // namespace zr
