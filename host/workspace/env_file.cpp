/*
 * Reads and rewrites .env text line by line. lines_of splits the text into lines that remember
 * their byte span, and assigned_name decides whether a line assigns a variable; parse_env,
 * set_env, remove_env and mask_env_text all build on these two. Edits copy every untouched line by
 * its span, so "\r\n" breaks and a last line without a break come through byte for byte. quote_env
 * writes values in the form unquote reads back.
 */
#include "workspace/env_file.h"

#include <cctype>

namespace zhost {

namespace {

// `text` drops "\n" and a trailing "\r", while begin..end covers the raw bytes, so callers can
// copy a line unchanged with text.substr(begin, end - begin).
struct Line {
  std::string_view text;   // without its line break
  std::size_t begin, end;  // the whole line in the file, line break included
};

std::vector<Line> lines_of(std::string_view text) {
  std::vector<Line> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    // A last line without "\n" ends at the text's end; an empty text gives no lines, and a text
    // ending in "\n" gives no empty final line.
    std::size_t stop = nl == std::string_view::npos ? text.size() : nl + 1;
    std::string_view body =
        text.substr(start, (nl == std::string_view::npos ? text.size() : nl) - start);
    if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
    out.push_back({body, start, stop});
    start = stop;
  }
  return out;
}

std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The variable a line assigns, and where its value starts; empty when it assigns none.
std::string_view assigned_name(std::string_view line, std::string_view* rest) {
  std::string_view s = trim_ascii(line);
  if (s.empty() || s.front() == '#') return {};
  // Only "export" followed by one space is stripped; "export\tX=1" keeps the tab in its name, and
  // the character check below rejects it.
  if (s.substr(0, 7) == "export ") s = trim_ascii(s.substr(7));
  std::size_t eq = s.find('=');
  if (eq == std::string_view::npos) return {};
  std::string_view name = trim_ascii(s.substr(0, eq));
  if (name.empty()) return {};
  // Names may also hold lower-case letters, "." and "-", which is looser than valid_env_name, so
  // parsing and editing still see such lines.
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.' && c != '-') return {};
  if (rest) *rest = s.substr(eq + 1);
  return name;
}

std::string unquote(std::string_view raw) {
  std::string_view v = trim_ascii(raw);
  // A single-quoted value is taken literally up to the next quote, with no escapes, and anything
  // after that quote is ignored; a quote that is never closed falls through to the unquoted case.
  if (v.size() >= 2 && v.front() == '\'' && v.find('\'', 1) != std::string_view::npos)
    return std::string(v.substr(1, v.find('\'', 1) - 1));
  if (!v.empty() && v.front() == '"') {
    std::string out;
    for (std::size_t i = 1; i < v.size(); ++i) {
      char c = v[i];
      // An unclosed double quote runs to the end of the line. Escapes other than \n, \r and \t
      // give the escaped character itself, so \" gives ".
      if (c == '"') break;
      if (c == '\\' && i + 1 < v.size()) {
        char n = v[++i];
        out += n == 'n' ? '\n' : n == 'r' ? '\r' : n == 't' ? '\t' : n;
      } else {
        out += c;
      }
    }
    return out;
  }
  // Only " #" starts a comment: "a#b" keeps its hash, while "x # note" gives "x".
  std::size_t hash = v.find(" #");
  if (hash != std::string_view::npos) v = v.substr(0, hash);
  return std::string(trim_ascii(v));
}

}  // namespace

std::vector<EnvVar> parse_env(std::string_view text) {
  std::vector<EnvVar> out;
  for (const auto& line : lines_of(text)) {
    std::string_view rest;
    std::string_view name = assigned_name(line.text, &rest);
    if (!name.empty()) out.push_back({std::string(name), unquote(rest)});
  }
  return out;
}

std::string quote_env(std::string_view value) {
  bool plain = !value.empty();
  for (unsigned char c : value)
    if (std::isspace(c) || c == '#' || c == '"' || c == '\'' || c == '\\' || c == '$' || c == '`')
      plain = false;
  if (plain) return std::string(value);
  // An empty value is written as nothing after "=", which parse_env reads back as empty.
  if (value.empty()) return "";
  std::string out = "\"";
  for (char c : value) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '"' || c == '\\') (out += '\\') += c;
    else out += c;
  }
  return out + "\"";
}

std::string set_env(std::string_view text, const std::string& name, std::string_view value) {
  std::string out;
  bool written = false;
  for (const auto& line : lines_of(text)) {
    // The first assignment keeps its place and takes the new value, and later ones are dropped.
    // Commented-out assignments stay, since assigned_name ignores lines that start with "#".
    if (assigned_name(line.text, nullptr) == name) {
      if (written) continue;
      out += name + "=" + quote_env(value) + "\n";
      written = true;
      continue;
    }
    out.append(text.substr(line.begin, line.end - line.begin));
  }
  if (!written) {
    // A last line without a break gets one, so the new assignment does not run into it.
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += name + "=" + quote_env(value) + "\n";
  }
  return out;
}

std::string remove_env(std::string_view text, const std::string& name) {
  std::string out;
  for (const auto& line : lines_of(text))
    if (assigned_name(line.text, nullptr) != name)
      out.append(text.substr(line.begin, line.end - line.begin));
  return out;
}

bool valid_env_name(std::string_view name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front()))) return false;
  for (char c : name)
    if (!(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9') && c != '_') return false;
  return true;
}

bool is_env_file_name(std::string_view file_name) {
  return file_name == ".env" || file_name.substr(0, 5) == ".env.";
}

std::string mask_env_text(std::string_view text) {
  std::string out;
  for (const auto& line : lines_of(text)) {
    std::string_view body = line.text;
    // `end` is the line break as written ("\n", "\r\n" or nothing on a last line), appended again
    // so the masked text keeps the original breaks.
    std::string_view end =
        text.substr(line.begin + body.size(), line.end - line.begin - body.size());
    std::string_view s = trim_ascii(body);
    std::string_view assignment = s;
    // A commented-out assignment is parsed without its "#", so its value is hidden too.
    if (!s.empty() && s.front() == '#') assignment = trim_ascii(s.substr(1));
    std::string_view rest;
    std::string_view name = assigned_name(assignment, &rest);
    if (!name.empty()) {
      std::string_view value = trim_ascii(rest);
      // value.data() points into `body` because trimming and substr only narrow the view, so the
      // difference is the value's offset: "  KEY = abc" keeps "  KEY = " and then the mark.
      std::size_t value_at =
          value.empty() ? body.size() : static_cast<std::size_t>(value.data() - body.data());
      // The line up to its value as written; a value-less assignment shows as it is.
      out.append(body.substr(0, value_at));
      if (!value.empty()) out += kHiddenValue;
    } else if (s.empty() || s.front() == '#') {
      out.append(body);
    } else {
      out += kHiddenValue;
    }
    out.append(end);
  }
  return out;
}

std::string mask_value(std::string_view value) {
  if (value.empty()) return "";
  bool ascii = true;
  for (unsigned char c : value) ascii = ascii && c < 0x80;
  // Values under 16 bytes, or with any non-ASCII byte, get a fixed mask, since a byte cut could
  // split a UTF-8 character. Otherwise the first 4 and the last 2 bytes show around "••••".
  if (value.size() < 16 || !ascii) return "••••••••";
  return std::string(value.substr(0, 4)) + "••••" + std::string(value.substr(value.size() - 2));
}

}  // namespace zhost
