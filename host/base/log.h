#pragma once
// The host's log: standard error, which the application appends to its log file. Callers never
// pass secrets or file contents here; message types, paths and failure texts are fine.

#include <string_view>

namespace zhost {

void log_line(std::string_view text);

}  // namespace zhost
