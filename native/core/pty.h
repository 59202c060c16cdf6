#pragma once
// Terminal sessions: pseudo-terminals running the user's login shell. Output goes to the page as
// `pty` events, {id, data: Base64 of one read of at most 8192 bytes} and at the end {id, exit}.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/result.h"

namespace zr {

class Platform;
class TermSession;

inline constexpr const char* kTermClosed = "терминал закрыт";
inline constexpr std::size_t kReadBytes = 8192;

class Terms {
 public:
  Terms();
  ~Terms();  // ends every terminal still open
  Terms(const Terms&) = delete;
  Terms& operator=(const Terms&) = delete;

  Result<std::uint32_t> open(Platform& platform, const std::string& cwd, std::uint16_t cols,
                             std::uint16_t rows);
  // Never waits for the terminal's program: the bytes are queued in order and `done` is called,
  // from the terminal's own thread, once all of them are written (or at once on failure).
  void write(std::uint32_t id, std::string data, std::function<void(Status)> done);
  Status resize(std::uint32_t id, std::uint16_t cols, std::uint16_t rows);
  Status close(std::uint32_t id);
  void close_all();

 private:
  std::mutex next_mutex_;
  std::uint32_t next_ = 0;
  std::mutex map_mutex_;
  std::map<std::uint32_t, std::shared_ptr<TermSession>> map_;
};

}  // namespace zr
