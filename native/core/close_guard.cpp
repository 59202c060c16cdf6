/*
 * Holds the optional close warning under a mutex, since it is set and read from different threads.
 * allow_close turns a close request into either consent or the warning being shown.
 */
#include "core/close_guard.h"

#include "core/platform.h"

namespace zr {

void CloseGuard::set(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  text_ = std::move(text);
}

std::optional<std::string> CloseGuard::text() const {
  std::lock_guard lock(mutex_);
  return text_;
}

void ask_close(Platform& platform, const std::string& text) {
  platform.bring_forward();
  platform.emit("closeGuard", text);
}

bool allow_close(const CloseGuard& guard, Platform& platform) {
  const auto text = guard.text();
  if (!text) return true;
  ask_close(platform, *text);
  return false;
}

}  // namespace zr
