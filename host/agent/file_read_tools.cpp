// list_dir, read_file and grep_files.
#include <regex.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "agent/file_tools.h"
#include "agent/project_paths.h"
#include "agent/tool_args.h"
#include "workspace/env_file.h"

namespace zhost::agent {
namespace {

// Caps that keep each tool's output bounded: list_dir prints up to 500 entries, read_file up to
// 2000 lines and stops adding lines once its text passes 200 KiB, any shown line is cut to 2000
// bytes, and grep_files stops at 200 matches, skips walked files over 2 MiB and gathers at most
// 20000 files.
constexpr std::size_t kMaxEntries = 500;
constexpr long long kMaxReadLines = 2000;
constexpr std::size_t kMaxReadBytes = 200 * 1024;
constexpr std::size_t kMaxLineShown = 2000;
constexpr std::size_t kMaxMatches = 200;
constexpr std::uintmax_t kMaxGrepFile = 2 * 1024 * 1024;
constexpr std::size_t kMaxGrepFiles = 20000;

// A NUL byte in the first 8 KiB marks the file as binary; gcount bounds the search, so a file that
// is empty or cannot be opened reads nothing and counts as text.
bool looks_binary(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  char buf[8192];
  in.read(buf, sizeof buf);
  return std::find(buf, buf + in.gcount(), '\0') != buf + in.gcount();
}

// The cut counts bytes, so it can fall inside a multibyte UTF-8 character.
std::string shown_line(const std::string& line) {
  if (line.size() <= kMaxLineShown) return line;
  return line.substr(0, kMaxLineShown) + "…";
}

std::string place(const std::string& rel) { return rel.empty() ? "." : rel; }

// A key file by its own name or by the name of what a link leads to.
bool holds_keys(const fs::path& p) {
  // Both the path's own name and the name it resolves to are tested, so a link named like a key
  // file and a link leading to one are both treated as key files.
  std::error_code ec;
  return is_env_file_name(p.filename().string()) ||
         is_env_file_name(fs::canonical(p, ec).filename().string());
}

}  // namespace

ToolResult list_dir(const fs::path& root, const json& args) {
  std::string path = text_arg(args, "path").value_or("");
  // A missing path argument is passed on as an empty path; existing_in_project decides what that
  // names within the project.
  auto dir = existing_in_project(root, path);
  if (!dir.ok()) return ToolResult::failure(dir.error());
  if (!fs::is_directory(dir.value())) return ToolResult::failure("это файл, а не папка");
  std::vector<std::pair<bool, std::string>> entries;  // (is folder, name)
  std::error_code ec;
  // The error_code overloads end the loop at the first failed read instead of throwing, and that
  // error becomes the tool's failure below.
  for (auto it = fs::directory_iterator(dir.value(), ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (is_service_name(name)) continue;
    entries.push_back({it->is_directory(ec), name});
  }
  if (ec) return ToolResult::failure(ec.message());
  // Folders come before files, then names in byte order: a.md, b.txt and src print as src/, a.md,
  // b.txt.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first : a.second < b.second;
  });
  std::string out;
  for (std::size_t i = 0; i < entries.size() && i < kMaxEntries; ++i) {
    out += entries[i].second + (entries[i].first ? "/" : "") + "\n";
  }
  if (entries.size() > kMaxEntries) {
    out += "… и ещё " + std::to_string(entries.size() - kMaxEntries) + "\n";
  }
  // Also shown when the folder holds only service names.
  if (entries.empty()) out = "(папка пуста)\n";
  return {true, out, std::nullopt, std::nullopt};
}

ToolResult read_file(const fs::path& root, const json& args) {
  auto path = text_arg(args, "path");
  if (!path) return ToolResult::failure("не указан путь (path)");
  auto file = existing_in_project(root, *path);
  if (!file.ok()) return ToolResult::failure(file.error());
  if (fs::is_directory(file.value())) return ToolResult::failure("это папка, а не файл");
  if (looks_binary(file.value()))
    return ToolResult::failure("двоичный файл — как текст не читается");
  std::ifstream in(file.value(), std::ios::binary);
  if (!in) return ToolResult::failure("файл не открывается");
  // offset is 1-based and raised to 1 if lower; limit is clamped to 1..2000.
  long long first = std::max(1LL, int_arg(args, "offset", 1));
  long long limit = std::clamp(int_arg(args, "limit", kMaxReadLines), 1LL, kMaxReadLines);

  // Tested both as resolved and as the path was given, so a key file reached through a linked
  // folder is still masked.
  const bool keys = holds_keys(file.value()) || holds_keys(root / *path);
  std::string out, line;
  long long number = 0, shown = 0;
  bool more = false;
  while (std::getline(in, line)) {
    ++number;
    if (keys) line = mask_env_text(line);
    if (number < first) continue;
    // The check runs only when one more line exists, so a file ending exactly at the limit gets no
    // continuation note, and the text may pass 200 KiB by one line.
    if (shown == limit || out.size() > kMaxReadBytes) {
      more = true;
      break;
    }
    out += shown_line(line) + "\n";
    ++shown;
  }
  if (more) {
    out += "[показаны строки " + std::to_string(first) + "–" + std::to_string(first + shown - 1) +
           "; дальше: offset=" + std::to_string(first + shown) + "]\n";
  } else if (shown == 0 && number > 0) {
    out = "[в файле всего " + std::to_string(number) + " строк]\n";
  }
  return {true, out, std::nullopt, std::nullopt};
}

ToolResult grep_files(const fs::path& root, const json& args) {
  auto pattern = text_arg(args, "pattern");
  if (!pattern || pattern->empty()) return ToolResult::failure("не указан образец (pattern)");
  std::string path = text_arg(args, "path").value_or("");
  auto base = existing_in_project(root, path);
  if (!base.ok()) return ToolResult::failure(base.error());

  // The system's regular expressions: no recursion that a hostile pattern could exhaust.
  regex_t re;
  // POSIX extended syntax; REG_NOSUB because only whether a line matches is used.
  if (int rc = regcomp(&re, pattern->c_str(), REG_EXTENDED | REG_NOSUB | REG_NEWLINE); rc != 0) {
    char why[256];
    regerror(rc, &re, why, sizeof why);
    return ToolResult::failure(std::string("неверное регулярное выражение: ") + why);
  }
  std::error_code ec;
  fs::path canon_root = fs::canonical(root, ec);
  std::vector<fs::path> files;
  // A single file named directly is searched whatever its size.
  if (fs::is_regular_file(base.value())) {
    files.push_back(base.value());
  } else {
    fs::recursive_directory_iterator it(base.value(), ec), end;
    for (; !ec && it != end && files.size() < kMaxGrepFiles; it.increment(ec)) {
      // Links are skipped: one could lead the search out of the project.
      if (it->is_symlink(ec) || is_service_name(it->path().filename().string())) {
        // Stops the walk from entering a linked or service folder; skipped entries are never
        // gathered.
        it.disable_recursion_pending();
        continue;
      }
      if (it->is_regular_file(ec) && it->file_size(ec) <= kMaxGrepFile) files.push_back(it->path());
    }
  }
  // Sorting makes the output order independent of the directory order.
  std::sort(files.begin(), files.end());
  std::string out;
  std::size_t matches = 0;
  for (const fs::path& f : files) {
    if (matches >= kMaxMatches) break;
    if (looks_binary(f)) continue;
    std::ifstream in(f, std::ios::binary);
    std::string line;
    long long number = 0;
    // Matched against the hidden form too, or a pattern could probe a value one letter at a time.
    const bool keys = holds_keys(f);
    while (matches < kMaxMatches && std::getline(in, line)) {
      ++number;
      if (keys) line = mask_env_text(line);
      if (regexec(&re, line.c_str(), 0, nullptr, 0) != 0) continue;
      // Lines are cut to 300 bytes first, so shown_line's longer cut never applies here.
      out += place(rel_of(canon_root, f)) + ":" + std::to_string(number) + ": " +
             shown_line(line.size() > 300 ? line.substr(0, 300) + "…" : line) + "\n";
      ++matches;
    }
  }
  regfree(&re);
  if (matches == 0) out = "совпадений нет\n";
  // The note also appears when exactly 200 matches exist.
  if (matches >= kMaxMatches)
    out += "[показаны первые " + std::to_string(kMaxMatches) + " совпадений]\n";
  return {true, out, std::nullopt, std::nullopt};
}

}  // namespace zhost::agent
