/*
 * Checks names and relative paths from the page before any file operation uses them. A name is
 * trimmed of Unicode white space, and separators, dot names and service names are refused. A
 * relative path is normalised and must not climb with "..". resolve_existing canonicalises the
 * project root, which must be a folder inside the home folder, and then checks both the entry and
 * its parent folder after following links. rel_under turns a path under a root back into
 * slash-joined relative text, refusing service names.
 */
#include "core/confine.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "core/home.h"
#include "core/utf8.h"

namespace zr {

namespace fs = std::filesystem;

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Exactly the code points with the Unicode White_Space property, so no-break and ideographic
// spaces are trimmed along with ASCII ones.
bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// One decoded character: where it starts, how many bytes, which code point (an invalid byte is
// one U+FFFD, never white space).
struct Char {
  size_t at, size;
  char32_t code;
};

// The lead byte sets the length: under 0x80 is 1, 0xC0 is 2, 0xE0 is 3, 0xF0 and up is 4. A stray
// continuation byte, a truncated sequence or invalid UTF-8 becomes one U+FFFD of one byte. Every
// input byte is therefore covered by exactly one Char.
std::vector<Char> decode(std::string_view s) {
  std::vector<Char> out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    const std::string_view piece = s.substr(i, n);
    if (n == 1 || piece.size() < n || !is_valid_utf8(piece)) {
      out.push_back({i, 1, b < 0x80 ? char32_t(b) : char32_t(0xFFFD)});
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload bits: for n=2 it is 0x1F, so "é" (C3 A9) gives
    // 0x03<<6 | 0x29 = 0xE9.
    char32_t code = b & (0xFF >> (n + 1));
    for (size_t k = 1; k < n; ++k)
      code = (code << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back({i, n, code});
    i += n;
  }
  return out;
}

std::string trim_spaces(const std::string& text) {
  const auto chars = decode(text);
  const auto space = [](const Char& c) { return is_unicode_space(c.code); };
  const auto first = std::find_if_not(chars.begin(), chars.end(), space);
  if (first == chars.end()) return {};
  const auto last = std::find_if_not(chars.rbegin(), chars.rend(), space);
  return text.substr(first->at, last->at + last->size - first->at);
}

// Splits on both "/" and "\" and keeps empty pieces: "a//b/" gives "a", "", "b", "". Empty text
// gives a single empty piece.
std::vector<std::string> split(std::string_view text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || is_separator(text[i])) {
      parts.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// stat follows links, so a link to a folder counts as a folder.
bool is_folder(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool is_service_name(std::string_view name) {
  return std::find(SERVICE_NAMES.begin(), SERVICE_NAMES.end(), name) != SERVICE_NAMES.end();
}

Result<fs::path> existing_inside_home(const std::string& root) {
  // The home folder is canonicalised too, so a home reached through a link still compares with the
  // canonical root.
  auto home = real_path(home_dir());
  if (!home) return fail(home.error());
  auto canonical = real_path(root);
  if (!canonical) return fail(canonical.error());
  if (!is_inside(canonical.value(), home.value())) return fail("только внутри домашней папки");
  if (!is_folder(canonical.value())) return fail("корень проекта — не папка");
  return canonical;
}

// Returns the trimmed name, which is what callers should use. The string_view of length 3 keeps
// the NUL byte in the set of refused characters.
Result<std::string> valid_name(const std::string& name) {
  std::string t = trim_spaces(name);
  if (t.empty()) return fail("введите имя");
  if (t == "." || t == "..") return fail("так назвать нельзя");
  if (t.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) {
    return fail("имя не должно содержать путь");
  }
  if (is_service_name(t)) return fail("это служебное имя");
  return t;
}

// Normalises to forward slashes and drops empty and "." pieces, so "a/./b//c" gives "a/b/c" and
// "a\b" gives "a/b". Any "..", even in "a/../b", is refused. An empty rel gives an empty result,
// which stands for the root.
Result<std::string> valid_rel(const std::string& rel) {
  if (rel.empty()) return std::string();
  if (is_separator(rel.front())) return fail("путь должен быть относительным");
  std::string out;
  for (const auto& segment : split(rel)) {
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") return fail("путь вне проекта");
    if (!out.empty()) out += '/';
    out += segment;
  }
  return out;
}

Result<Resolved> resolve_existing(const std::string& root, const std::string& rel) {
  auto canonical_root = existing_inside_home(root);
  if (!canonical_root) return fail(canonical_root.error());
  auto normal = valid_rel(rel);
  if (!normal) return fail(normal.error());
  // Input such as "." or "./" normalises to empty and would name the root itself.
  if (normal.value().empty()) return fail("корень проекта так менять нельзя");
  // The raw segments are checked, so a service name anywhere in the given path is refused before
  // anything on disk is touched.
  const auto segments = split(rel);
  if (std::any_of(segments.begin(), segments.end(), is_service_name)) {
    return fail("служебные папки не трогаем");
  }
  const fs::path& base = canonical_root.value();
  const fs::path joined = base / normal.value();
  auto item = real_path(joined);
  if (!item) return fail("нет такого файла");
  if (!is_inside(item.value(), base)) return fail("путь вне проекта");
  // A link named otherwise that leads into a service folder is that folder.
  if (!rel_under(base, item.value())) return fail("служебные папки не трогаем");
  // The folder that holds the entry must lie in the project as well: a link to a folder outside
  // could hold a link back in.
  auto folder = real_path(joined.parent_path());
  if (!folder) return fail("нет такого файла");
  if (!is_inside(folder.value(), base)) return fail("путь вне проекта");
  // The third value is the entry under its own name in its canonical parent folder, with the final
  // link not followed, unlike the second value, which is its target.
  return Resolved{base, std::move(item).value(), folder.value() / joined.filename()};
}

// Steps past as many non-empty components of path as root has, then joins the rest with "/". A
// path equal to root gives "". A path outside root, or one with a service-name component below it,
// gives nullopt.
std::optional<std::string> rel_under(const fs::path& root, const fs::path& path) {
  if (!is_inside(path, root)) return std::nullopt;
  auto rest = path.begin();
  for (const auto& part : root) {
    if (part.empty()) continue;
    while (rest->empty()) ++rest;
    ++rest;
  }
  std::string out;
  for (; rest != path.end(); ++rest) {
    if (rest->empty()) continue;
    const std::string text = valid_utf8(rest->native());
    if (is_service_name(text)) return std::nullopt;
    if (!out.empty()) out += '/';
    out += text;
  }
  return out;
}

}  // namespace zr
