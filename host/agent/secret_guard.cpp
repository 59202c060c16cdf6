/*
 * Gathers secret values from the held list and from the .env files directly in the project folder,
 * not in subfolders. It keeps only the values worth_hiding passes and stores them longest first.
 * clean replaces each occurrence with kHiddenValue, and CleanStream applies that to streamed
 * output, holding back a tail that may be half a value. refresh rebuilds the set from scratch; the
 * constructor and hold call it, and other callers must call it after files change.
 * keeps_env_values compares two parsed .env texts.
 */
#include "agent/secret_guard.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "workspace/env_file.h"

namespace zhost::agent {
namespace {

constexpr std::size_t kShortest = 8;
constexpr std::size_t kPlainWordLongest = 16;
// .env files over 1 MiB are skipped.
constexpr std::uintmax_t kMaxEnvFile = 1024 * 1024;

std::string file_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

bool worth_hiding(std::string_view value) {
  if (value.size() < kShortest) return false;
  bool letters = std::all_of(value.begin(), value.end(), [](unsigned char c) {
    return std::isalpha(c) || c == '-' || c == '_';
  });
  bool digits = std::all_of(value.begin(), value.end(),
                            [](unsigned char c) { return std::isdigit(c) || c == '.'; });
  return !digits && !(letters && value.size() < kPlainWordLongest);
}

SecretGuard::SecretGuard(std::filesystem::path root, std::vector<std::string> held)
    : root_(std::move(root)), held_(std::move(held)) {
  refresh();
}

// Duplicates are found by a linear search.
void SecretGuard::add(const std::string& value) {
  if (!worth_hiding(value)) return;
  if (std::find(values_.begin(), values_.end(), value) != values_.end()) return;
  values_.push_back(value);
}

void SecretGuard::hold(std::string value) {
  if (value.empty()) return;
  held_.push_back(std::move(value));
  refresh();
}

void SecretGuard::refresh() {
  values_.clear();
  for (const std::string& v : held_) add(v);
  std::error_code ec;
  // An error ends the walk silently; a missing folder leaves only the held values.
  for (auto it = std::filesystem::directory_iterator(root_, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (!is_env_file_name(it->path().filename().string())) continue;
    std::error_code size_ec;
    // On error file_size returns the largest uintmax_t, so an unreadable size exceeds the limit
    // and the file is skipped.
    if (!it->is_regular_file(size_ec) || it->file_size(size_ec) > kMaxEnvFile) continue;
    for (const EnvVar& var : parse_env(file_text(it->path()))) {
      add(var.value);
      // A value with line breaks may show up one line at a time.
      std::size_t from = 0;
      // For example, "line-one-value\nline-two-value" adds the whole value and then each line, and
      // each line must still pass worth_hiding.
      while (var.value.find('\n', from) != std::string::npos) {
        std::size_t nl = var.value.find('\n', from);
        add(var.value.substr(from, nl - from));
        from = nl + 1;
      }
      // The last line is added only when there was at least one break.
      if (from > 0) add(var.value.substr(from));
    }
  }
  // Longest first, so a value that contains another is replaced whole before the shorter one can
  // split it.
  std::sort(values_.begin(), values_.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  longest_ = values_.empty() ? 0 : values_.front().size();
}

// The search resumes after the inserted mark, so a mark is never scanned again for the same value.
std::string SecretGuard::clean(std::string_view text) const {
  std::string out(text);
  for (const std::string& value : values_) {
    for (auto at = out.find(value); at != std::string::npos;
         at = out.find(value, at + std::char_traits<char>::length(kHiddenValue))) {
      out.replace(at, value.size(), kHiddenValue);
    }
  }
  return out;
}

// Each non-empty old value must survive under the same name; any matching entry counts. New names
// and values that were empty may change.
Status keeps_env_values(std::string_view before, std::string_view after) {
  std::vector<EnvVar> now = parse_env(after);
  for (const EnvVar& was : parse_env(before)) {
    if (was.value.empty()) continue;
    bool kept = std::any_of(now.begin(), now.end(), [&](const EnvVar& v) {
      return v.name == was.name && v.value == was.value;
    });
    if (!kept) {
      return fail("значение " + was.name +
                  " задаёт пользователь во вкладке «Ключи» — агент его не меняет и не "
                  "удаляет; добавлять новые имена можно");
    }
  }
  return {};
}

void CleanStream::write(std::string_view piece) {
  held_.append(piece);
  // Every whole value in the buffer is replaced now; what may be the start of one is the tail
  // after the last line break, shorter than the longest value, and waits for more.
  std::string cleaned = guard_.clean(held_);
  // For example, with a longest value of 20, a cleaned "line1\npartial" has a tail of 7, so keep =
  // min(7, 19) = 7 and "line1\n" is sent.
  std::size_t nl = cleaned.rfind('\n');
  std::size_t tail = nl == std::string::npos ? cleaned.size() : cleaned.size() - nl - 1;
  std::size_t keep = guard_.longest() > 0 ? std::min(tail, guard_.longest() - 1) : 0;
  std::size_t cut = cleaned.size() - keep;
  // Backs up over UTF-8 continuation bytes so a multibyte character is not split between what is
  // sent and what is held.
  while (cut > 0 && cut < cleaned.size() &&
         (static_cast<unsigned char>(cleaned[cut]) & 0xC0) == 0x80)
    --cut;
  held_ = cleaned.substr(cut);
  if (cut > 0) sink_(std::string_view(cleaned).substr(0, cut));
}

// Must be called when the output ends, or the held tail is never sent.
void CleanStream::finish() {
  if (!held_.empty()) sink_(guard_.clean(held_));
  held_.clear();
}

}  // namespace zhost::agent
