#pragma once
// Damaged stored files (the projects list, settings, a conversation, …): each is reported once
// in the log and in the window, and kept aside as "<name>.damaged-<time>" so what it held is
// never silently overwritten; whatever was sound in it still loads.

#include <filesystem>
#include <functional>
#include <string>

#include "base/module.h"

namespace zhost {

// An unreadable file is moved aside (nothing of it loads); a file with some fields of the wrong
// type is copied aside, since the rest of it loads and is written back later.
enum class Damage { unreadable, partly };

void report_damaged(const std::filesystem::path& file, Damage damage, const std::string& why);

// A notice about stored files that concerns no one file, shown like the reports.
void report_stored(const std::string& text);

// Where reports go once the window listens; reports made before are handed over at once.
void on_damaged(std::function<void(const std::string& text)> show);

// Fields of one stored file read with their types checked: a field present with another type
// counts as the file's damage, reported once when the reader goes.
class StoredFields {
 public:
  explicit StoredFields(std::filesystem::path file) : file_(std::move(file)) {}
  ~StoredFields();
  StoredFields(const StoredFields&) = delete;
  StoredFields& operator=(const StoredFields&) = delete;

  std::string text(const json& object, const char* key, const std::string& fallback = "");
  bool flag(const json& object, const char* key, bool fallback);
  // False (and damage noted) when `value` is present but not what `fits` wants.
  bool check(bool fits, const std::string& what);
  bool damaged() const { return !why_.empty(); }

 private:
  std::filesystem::path file_;
  std::string why_;
};

}  // namespace zhost
