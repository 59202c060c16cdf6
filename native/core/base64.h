#pragma once

#include <string>
#include <string_view>

namespace zr {

// Standard Base64: the alphabet with "+" and "/", padded with "=".
std::string base64_encode(std::string_view bytes);

}  // namespace zr
