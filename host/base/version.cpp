/*
 * Reports the application version and the platform from uname, and orders dotted numeric versions.
 */
#include "base/version.h"

#include <cstdlib>
#include <vector>

#include <sys/utsname.h>

namespace zhost {

std::string app_version() {
  const char* v = std::getenv("ZEZODO_STUDIO_VERSION");
  // An unset or empty variable falls back to the built-in version string.
  return v && *v ? v : "2.0.20";
}

SystemInfo system_info() {
  SystemInfo s;
#ifdef __APPLE__
  s.platform = "darwin";
#else
  s.platform = "linux";
#endif
  // When uname fails, arch and os stay empty while platform is still set.
  struct utsname u {};
  if (::uname(&u) == 0) {
    s.arch = u.machine;
    s.os = std::string(u.sysname) + " " + u.release + " (" + u.machine + ")";
  }
  return s;
}

namespace {

std::optional<std::vector<unsigned long>> parts(const std::string& v) {
  std::vector<unsigned long> out;
  size_t at = 0;
  while (true) {
    size_t end = v.find('.', at);
    std::string piece = v.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // An empty, non-digit or over-nine-digit piece rejects the whole string; nine digits always
    // fit an unsigned long, so stoul cannot throw here.
    if (piece.empty() || piece.size() > 9 ||
        piece.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    out.push_back(std::stoul(piece));
    if (end == std::string::npos) return out;
    at = end + 1;
  }
}

}  // namespace

std::optional<int> compare_versions(const std::string& a, const std::string& b) {
  auto x = parts(a), y = parts(b);
  if (!x || !y) return std::nullopt;
  for (size_t i = 0; i < std::max(x->size(), y->size()); ++i) {
    // Missing parts count as zero, so 2.0 equals 2.0.0 and 2.0.20 is above 2.0.3.
    unsigned long l = i < x->size() ? (*x)[i] : 0, r = i < y->size() ? (*y)[i] : 0;
    if (l != r) return l < r ? -1 : 1;
  }
  return 0;
}

}  // namespace zhost
