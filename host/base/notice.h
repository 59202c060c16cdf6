#pragma once
// Failures that answer no particular request reach the user as a red line in the chat feed
// (an `error` without `sid` ends no turn).

#include <string>

#include "base/module.h"

namespace zhost {

inline void notice_error(Outbox& out, const std::string& text) {
  out.send({{"type", "error"}, {"text", text}});
}

// Follows every refusal of something that needs the maker's service: this build has none.
inline constexpr const char* kNoService =
    "Эта сборка работает без сервиса Zezodo — только на этом компьютере.";

inline std::string with_no_service(const std::string& what) { return what + " " + kNoService; }

}  // namespace zhost
