#pragma once
// The running application's version (handed to the host by the application) and the order of
// dotted version numbers.

#include <optional>
#include <string>

namespace zhost {

std::string app_version();

struct SystemInfo {
  std::string platform;  // "linux", "darwin"
  std::string arch;      // "x86_64", "arm64"
  std::string os;        // "Linux 6.1.0 (x86_64)"
};
SystemInfo system_info();

// Negative, zero or positive like strcmp; nullopt when either is not dotted numbers ("2.0.20").
std::optional<int> compare_versions(const std::string& a, const std::string& b);

}  // namespace zhost
