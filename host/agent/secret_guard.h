#pragma once
// Keeps the values of the project's keys away from the model and the stored conversation: the
// values of the project's .env files and the keychain items the host holds are replaced in
// every tool output, and the agent may add names to a .env file but never change or drop a
// value the user set.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/module.h"

namespace zhost::agent {

class SecretGuard {
 public:
  // `held`: values from the keychain (the model key, copies of the project's keys).
  SecretGuard(std::filesystem::path root, std::vector<std::string> held);

  // One more value to hide (the model key, once the turn has it).
  void hold(std::string value);
  // Reads the project's .env files again (the agent or the user may have changed them).
  void refresh();
  // The text with every known value replaced by the hidden mark.
  std::string clean(std::string_view text) const;
  // The longest text that may still be the start of a value, for output that comes in pieces.
  std::size_t longest() const { return longest_; }

 private:
  void add(const std::string& value);
  std::filesystem::path root_;
  std::vector<std::string> held_;
  std::vector<std::string> values_;  // longest first, so a value inside another goes last
  std::size_t longest_ = 0;
};

// A value worth hiding: short values, numbers and plain words (a port, "true", "development")
// would blank out ordinary text the agent needs to read and edit.
bool worth_hiding(std::string_view value);

// Whether a write of `after` over `before` in a .env file keeps every value the user set.
Status keeps_env_values(std::string_view before, std::string_view after);

// Output that arrives in pieces (a running command), cleaned before it is passed on: the tail
// that may be the start of a value is held back until more comes or the output ends.
class CleanStream {
 public:
  CleanStream(const SecretGuard& guard, std::function<void(std::string_view)> sink)
      : guard_(guard), sink_(std::move(sink)) {}
  void write(std::string_view piece);
  void finish();

 private:
  const SecretGuard& guard_;
  std::function<void(std::string_view)> sink_;
  std::string held_;
};

}  // namespace zhost::agent
