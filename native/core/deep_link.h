#pragma once
// Import links of the "zezodo" scheme: "zezodo://import/" and a six-character code.

#include <optional>
#include <string>
#include <string_view>

namespace zr {

class Host;
class Platform;

// The import code of a link, or nothing when the link is to be ignored.
std::optional<std::string> import_code(std::string_view link);

// Brings the window forward and delivers the code to the host on a thread of its own
// (40 tries, 250 ms apart). Links of other forms are ignored.
void open_link(Platform& platform, Host& host, std::string_view link);

}  // namespace zr
