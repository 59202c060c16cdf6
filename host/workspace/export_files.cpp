#include "workspace/export_files.h"

#include <cerrno>
#include <ctime>
#include <regex>

#include "base/atomic_file.h"
#include "base/text.h"
#include "core/rename_exclusive.h"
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

bool is_export_path(const std::string& rel) {
  static const std::regex dated_pdf(R"(.+ \d{4}-\d{2}-\d{2} \d{2}-\d{2}-\d{2}( \(\d+\))?\.pdf)");
  const std::size_t slash = rel.find('/');
  const std::string first = rel.substr(0, slash);
  if (first == "exports") return true;
  return slash == std::string::npos && std::regex_match(rel, dated_pdf);
}

std::string page_stem(const std::string& url_path, const std::string& fallback) {
  std::string path = url_path.substr(0, url_path.find_first_of("?#"));
  while (!path.empty() && path.back() == '/') path.pop_back();
  std::string last =
      path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
  const std::size_t dot = last.rfind('.');
  if (dot != std::string::npos && dot > 0) last.erase(dot);
  last = cut_chars(trim(last), 80);
  auto checked = valid_name(last);
  if (!checked || checked.value().empty() || last[0] == '.' || last == "index") return fallback;
  return checked.value();
}

Outcome<fs::path> save_new_file(const fs::path& folder, const std::string& name,
                                std::string_view bytes) {
  using Result = Outcome<fs::path>;
  const fs::path temp = folder / ("." + random_hex(6) + ".part");
  Status written = write_atomic(temp, bytes);
  if (!written.ok()) return Result::failure(written.error);
  const fs::path first = folder / name;
  const std::string stem = first.stem().string(), ext = first.extension().string();
  for (int n = 1; n < 1000; ++n) {
    fs::path target = n == 1 ? first : folder / (stem + " (" + std::to_string(n) + ")" + ext);
    int err = zr::rename_exclusive(temp, target);
    if (err == 0) return Result::success(target);
    if (err != EEXIST) {
      std::error_code ec;
      fs::remove(temp, ec);
      return Result::failure(system_error_text(err));
    }
  }
  std::error_code ec;
  fs::remove(temp, ec);
  return Result::failure("слишком много файлов с именем «" + name + "»");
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
