/*
 * Names, places and recognises the files an export writes, and reads PDF bytes. dated_name stamps
 * a stem with the local time, and page_stem takes that stem from a page's URL. save_new_file first
 * writes the bytes to a hidden temporary file, then moves it to the first free numbered name.
 * is_export_path recognises those results in the exports folder or at the project's top.
 * pdf_page_count finds a page count by searching the raw bytes for page tree dictionaries.
 */
#include "workspace/export_files.h"

#include <cerrno>
#include <ctime>
#include <regex>

#include "base/atomic_file.h"
#include "base/text.h"
#include "core/rename_exclusive.h"
#include "core/utf8.h"
#include "workspace/confine.h"

namespace zhost {

namespace fs = std::filesystem;

std::string dated_name(const std::string& stem, const std::string& ext,
                       std::chrono::system_clock::time_point at) {
  const std::time_t t = std::chrono::system_clock::to_time_t(at);
  std::tm local{};
  ::localtime_r(&t, &local);
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%d %H-%M-%S", &local);
  return stem + " " + when + "." + ext;
}

namespace {

bool digits(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return false;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// "<stem> YYYY-MM-DD HH-MM-SS.pdf", or with " (N)" before the extension when the name was taken.
bool dated_pdf_name(std::string_view name) {
  if (!name.ends_with(".pdf")) return false;
  name.remove_suffix(4);
  if (name.ends_with(")")) {
    // A " (N)" suffix must have only digits between " (" and ")". "<stem> YYYY-MM-DD HH-MM-SS
    // (2).pdf" is cut back to its stamped part before the stamp check.
    const std::size_t open = name.rfind(" (");
    if (open == std::string_view::npos || !digits(name, open + 2, name.size() - open - 3) ||
        name.size() - open < 4)
      return false;
    name = name.substr(0, open);
  }
  constexpr std::size_t kWhen = 20;  // " 2025-03-01 09-30-15"
  // `<=` demands at least one stem character before the stamp's leading space.
  if (name.size() <= kWhen) return false;
  const std::string_view when = name.substr(name.size() - kWhen);
  return when[0] == ' ' && digits(when, 1, 4) && when[5] == '-' && digits(when, 6, 2) &&
         when[8] == '-' && digits(when, 9, 2) && when[11] == ' ' && digits(when, 12, 2) &&
         when[14] == '-' && digits(when, 15, 2) && when[17] == '-' && digits(when, 18, 2);
}

}  // namespace

bool is_export_path(std::string_view relative) {
  while (relative.starts_with("./")) relative.remove_prefix(2);
  const std::size_t slash = relative.find('/');
  if (slash != std::string_view::npos) return relative.substr(0, slash) == kExportsFolder;
  return relative == kExportsFolder || dated_pdf_name(relative);
}

std::string page_stem(const std::string& url_path, const std::string& fallback) {
  // The query and fragment go first, then trailing slashes, so "/docs/guide.html?x=1" and
  // "/docs/guide/" both give "guide".
  std::string path = url_path.substr(0, url_path.find_first_of("?#"));
  while (!path.empty() && path.back() == '/') path.pop_back();
  std::string last =
      path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
  const std::size_t dot = last.rfind('.');
  // `dot > 0` keeps a name that only begins with a dot whole, and the check below then sends it to
  // `fallback`.
  if (dot != std::string::npos && dot > 0) last.erase(dot);
  last = zr::utf8_cut_chars(trim(last), 80);
  auto checked = valid_name(last);
  if (!checked || checked.value().empty() || last[0] == '.' || last == "index") return fallback;
  return checked.value();
}

Result<fs::path> save_new_file(const fs::path& folder, const std::string& name,
                               std::string_view bytes) {
  // The temporary file sits in the target folder, so the rename stays on one file system and the
  // file appears under its final name whole or not at all.
  const fs::path temp = folder / ("." + random_hex(6) + ".part");
  Status written = write_atomic(temp, bytes);
  if (!written.ok()) return fail(written.error());
  const fs::path first = folder / name;
  const std::string stem = first.stem().string(), ext = first.extension().string();
  // A result of 0 means the file was moved. EEXIST tries the next name, "name (2)", "name (3)" and
  // so on up to 999. Any other error removes the temporary file and fails.
  for (int n = 1; n < 1000; ++n) {
    fs::path target = n == 1 ? first : folder / (stem + " (" + std::to_string(n) + ")" + ext);
    int err = zr::rename_exclusive(temp, target);
    if (err == 0) return target;
    if (err != EEXIST) {
      std::error_code ec;
      fs::remove(temp, ec);
      return fail(system_error_text(err));
    }
  }
  // Once every tried name is taken, the temporary file is removed so no hidden ".part" file stays
  // behind.
  std::error_code ec;
  fs::remove(temp, ec);
  return fail("слишком много файлов с именем «" + name + "»");
}

int pdf_page_count(std::string_view pdf) {
  // The page tree's root counts every page below it; inner nodes count fewer, so the largest
  // count of a /Pages node is the document's.
  int most = 0;
  for (std::size_t at = pdf.find("/Type /Pages"); at != std::string_view::npos;
       at = pdf.find("/Type /Pages", at + 1)) {
    const std::size_t open = pdf.rfind("<<", at), close = pdf.find(">>", at);
    if (open == std::string_view::npos || close == std::string_view::npos) continue;
    std::string_view dict = pdf.substr(open, close - open);
    std::size_t count = dict.find("/Count");
    if (count == std::string_view::npos) continue;
    int n = 0;
    // Spaces before the first digit are skipped, so "/Count 12" gives 12. Reading stops at the
    // first non-digit, or once n passes 1000000, which keeps n inside an int.
    for (std::size_t i = count + 6; i < dict.size(); ++i) {
      if (dict[i] == ' ' && n == 0) continue;
      if (dict[i] < '0' || dict[i] > '9' || n > 1000000) break;
      n = n * 10 + (dict[i] - '0');
    }
    most = std::max(most, n);
  }
  return most;
}

}  // namespace zhost
