#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zr {

// Standard Base64: the alphabet with "+" and "/", padded with "=".
std::string base64_encode(std::string_view bytes);

// Padding optional; nothing when a character is not of the alphabet.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace zr
