#pragma once
// The close warning the host keeps while work is under way. Present (even empty) means a window
// close or quit request asks first.

#include <mutex>
#include <optional>
#include <string>

namespace zr {

class Platform;

class CloseGuard {
 public:
  void set(std::optional<std::string> text);
  std::optional<std::string> text() const;  // close_guard_text

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> text_;
};

// Brings the main window forward, then sends the `closeGuard` event with the text.
void ask_close(Platform& platform, const std::string& text);

// What a close or quit request without an exit code does: true when it may go ahead; otherwise
// the warning has been shown and the request must be cancelled.
bool allow_close(const CloseGuard& guard, Platform& platform);

}  // namespace zr
