#include "preview/server_log.h"

#include "base/text.h"
#include "core/utf8.h"

namespace zhost::preview {

unsigned ServerLog::begin(const std::string& dir) {
  std::lock_guard lock(mutex_);
  ++run_;
  const bool had_text = !text_.empty();
  dir_ = dir;
  text_.clear();
  info_.reset();
  if (watching_ && had_text)
    out_.send({{"type", "shell.serverLog"}, {"dir", dir_}, {"reset", true}});
  return run_;
}

void ServerLog::write(unsigned run, std::string_view text) {
  if (text.empty()) return;
  std::string clean = zr::valid_utf8(text);
  std::lock_guard lock(mutex_);
  if (run != run_) return;
  text_ += clean;
  if (text_.size() > kKeepBytes) {
    // Drop the oldest part, at a line start when there is one near, never inside a character.
    std::size_t cut = text_.size() - kKeepBytes;
    const std::size_t nl = text_.find('\n', cut);
    if (nl != std::string::npos && nl - cut < 4096) {
      cut = nl + 1;
    } else {
      while (cut < text_.size() && (static_cast<unsigned char>(text_[cut]) & 0xC0) == 0x80) ++cut;
    }
    text_.erase(0, cut);
  }
  if (watching_) out_.send({{"type", "shell.serverLog"}, {"dir", dir_}, {"text", clean}});
}

void ServerLog::info(bool running, int port, std::optional<long> pid) {
  json m = {{"type", "shell.serverInfo"}, {"running", running}, {"port", port}};
  if (pid) m["pid"] = *pid;
  std::lock_guard lock(mutex_);
  m["dir"] = dir_;
  info_ = m;
  out_.send(m);
}

void ServerLog::watch(bool on) {
  std::lock_guard lock(mutex_);
  watching_ = on;
  // A reloaded window asks again while we still think it watches: it gets everything anew.
  if (!on) return;
  if (info_) out_.send(*info_);
  if (!text_.empty()) {
    out_.send({{"type", "shell.serverLog"}, {"dir", dir_}, {"reset", true}, {"text", text_}});
  }
}

std::string ServerLog::text() const {
  std::lock_guard lock(mutex_);
  return text_;
}

}  // namespace zhost::preview
