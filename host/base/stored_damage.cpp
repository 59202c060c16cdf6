/*
 * Sets damaged stored files aside and sends notices about them to the log and, once one is
 * registered, to the window. report_damaged moves or copies the file to a fresh name, logs the
 * outcome and passes a message through report_stored. report_stored queues messages until
 * on_damaged installs a receiver, which then gets the backlog. StoredFields reads typed fields,
 * remembers only the first type mismatch and reports partial damage from its destructor.
 */
#include "base/stored_damage.h"

#include <ctime>
#include <mutex>
#include <vector>

#include "base/log.h"

namespace zhost {

namespace fs = std::filesystem;

namespace {

// Shared by all reports: the current receiver and the messages made before one was set, both under
// the mutex.
struct Reports {
  std::mutex mutex;
  std::function<void(const std::string&)> show;
  std::vector<std::string> waiting;
};

Reports& reports() {
  static Reports r;
  return r;
}

// Local time to the second, as the date digits, a dash, then the time digits, so aside names sort
// in the order damage was found.
std::string stamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &tm);
  return text;
}

// A name no earlier copy has taken: two damaged loads in one second keep both copies.
fs::path aside_name(const fs::path& file) {
  fs::path base = file;
  base += ".damaged-" + stamp();
  fs::path candidate = base;
  std::error_code ec;
  // symlink_status counts a dangling link as taken; the first free name wins, so base, then
  // base-2, then base-3.
  for (int n = 2; fs::exists(fs::symlink_status(candidate, ec)); ++n) {
    candidate = base;
    candidate += "-" + std::to_string(n);
  }
  return candidate;
}

}  // namespace

void report_damaged(const fs::path& file, Damage damage, const std::string& why) {
  fs::path aside = aside_name(file);
  std::error_code ec;
  if (damage == Damage::unreadable) {
    fs::rename(file, aside, ec);
  } else {
    fs::copy_file(file, aside, fs::copy_options::none, ec);
  }
  // When the rename or copy fails, the message still goes out, only without an aside name.
  log_line("повреждён " + file.string() + " (" + why + "): " +
           (ec ? "не отложен: " + ec.message() : "отложен как " + aside.filename().string()));
  std::string text = "Файл " + file.filename().string() + " повреждён" +
                     (ec ? "" : " — он отложен как " + aside.filename().string()) +
                     (damage == Damage::unreadable ? "." : "; всё целое из него загружено.");
  report_stored(text);
}

void report_stored(const std::string& text) {
  // The receiver is copied under the lock and called outside it, so a receiver that itself reports
  // does not deadlock on the mutex.
  std::function<void(const std::string&)> show;
  {
    std::lock_guard lock(reports().mutex);
    if (!reports().show) {
      reports().waiting.push_back(text);
      return;
    }
    show = reports().show;
  }
  show(text);
}

void on_damaged(std::function<void(const std::string&)> show) {
  std::vector<std::string> waiting;
  {
    std::lock_guard lock(reports().mutex);
    reports().show = show;
    // The swap takes the whole backlog under the lock; an empty function still clears it, so those
    // messages are then never shown.
    waiting.swap(reports().waiting);
  }
  if (show)
    for (const std::string& text : waiting) show(text);
}

StoredFields::~StoredFields() {
  if (damaged()) report_damaged(file_, Damage::partly, why_);
}

bool StoredFields::check(bool fits, const std::string& what) {
  // Only the first mismatch is kept, so the report names a single field.
  if (!fits && why_.empty()) why_ = "неверный тип: " + what;
  return fits;
}

std::string StoredFields::text(const json& object, const char* key, const std::string& fallback) {
  auto it = object.find(key);
  // A missing or null field is not damage and gives the fallback.
  if (it == object.end() || it->is_null()) return fallback;
  return check(it->is_string(), key) ? it->get<std::string>() : fallback;
}

bool StoredFields::flag(const json& object, const char* key, bool fallback) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return fallback;
  return check(it->is_boolean(), key) ? it->get<bool>() : fallback;
}

}  // namespace zhost
