#pragma once
// The project tree watcher: one recursive watch at a time, changes reported in batches.

#include <string>

#include "core/result.h"

namespace zr {

class Platform;

class TreeWatch {
 public:
  Status watch(Platform& platform, const std::string& root);
};

}  // namespace zr
