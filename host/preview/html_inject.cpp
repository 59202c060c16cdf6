#include "preview/html_inject.h"

#include <cctype>
#include <optional>

namespace zhost::preview {
namespace {

bool starts_with_nocase(std::string_view s, std::size_t at, std::string_view word) {
  if (s.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[at + i])) != word[i]) return false;
  }
  return true;
}

// End (one past '>') of the tag opening at `at`, honouring quoted attribute values.
std::optional<std::size_t> tag_end(std::string_view s, std::size_t at) {
  char quote = 0;
  for (std::size_t i = at + 1; i < s.size(); ++i) {
    const char c = s[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return std::nullopt;
}

struct Found {
  std::size_t head = std::string_view::npos;     // after <head ...>
  std::size_t html = std::string_view::npos;     // after <html ...>
  std::size_t doctype = std::string_view::npos;  // after <!doctype ...>
};

// Scans the start of the document up to the first element that is neither html nor head,
// skipping comments, so that a "<head>" inside a comment or the body is never taken.
Found scan(std::string_view s) {
  Found f;
  std::size_t i = 0;
  while ((i = s.find('<', i)) != std::string_view::npos) {
    if (s.compare(i, 4, "<!--") == 0) {
      const std::size_t close = s.find("-->", i + 4);
      if (close == std::string_view::npos) break;
      i = close + 3;
      continue;
    }
    const auto end = tag_end(s, i);
    if (!end) break;
    auto named = [&](std::string_view name) {
      if (!starts_with_nocase(s, i + 1, name)) return false;
      const std::size_t after = i + 1 + name.size();
      if (after >= s.size()) return false;
      const char c = s[after];
      return c == '>' || c == '/' || std::isspace(static_cast<unsigned char>(c));
    };
    if (named("!doctype")) {
      f.doctype = *end;
    } else if (named("html")) {
      f.html = *end;
    } else if (named("head")) {
      f.head = *end;
      break;
    } else if (s[i + 1] != '?' && s[i + 1] != '!' && s[i + 1] != '/') {
      break;  // the first element of the page: a <head> after it is not the document's
    }
    i = *end;
  }
  return f;
}

}  // namespace

std::string script_tag() { return "<script src=\"" + std::string(kScriptPath) + "\"></script>"; }

std::string inject_script(std::string_view html, std::string_view tag) {
  const Found f = scan(html);
  std::size_t at = f.head;
  if (at == std::string_view::npos) at = f.html;
  if (at == std::string_view::npos) at = f.doctype;
  if (at == std::string_view::npos) at = html.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  std::string out;
  out.reserve(html.size() + tag.size());
  out.append(html.substr(0, at));
  out.append(tag);
  out.append(html.substr(at));
  return out;
}

bool is_html_type(std::string_view content_type) {
  std::size_t i = 0;
  while (i < content_type.size() && std::isspace(static_cast<unsigned char>(content_type[i]))) ++i;
  if (!starts_with_nocase(content_type, i, "text/html")) return false;
  const std::size_t after = i + 9;
  return after == content_type.size() || content_type[after] == ';' ||
         std::isspace(static_cast<unsigned char>(content_type[after]));
}

}  // namespace zhost::preview
