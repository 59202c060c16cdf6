#pragma once
// Terminal sessions: pseudo-terminals running the user's login shell.

#include <cstdint>
#include <string>

#include "core/result.h"

namespace zr {

class Platform;

class Terms {
 public:
  Result<std::uint32_t> open(Platform& platform, const std::string& cwd, std::uint16_t cols,
                             std::uint16_t rows);
  Status write(std::uint32_t id, const std::string& data);
  Status resize(std::uint32_t id, std::uint16_t cols, std::uint16_t rows);
  Status close(std::uint32_t id);
  void close_all();
};

}  // namespace zr
