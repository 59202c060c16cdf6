#pragma once
// Small text helpers shared by the host's parts: UTF-8 aware cutting and trimming, times.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zhost {

// Trims white space at both ends, Unicode spaces included.
std::string trim(std::string_view text);

// At most `chars` characters (code points), never cutting one in half.
std::string cut_chars(std::string_view text, std::size_t chars);

// Replaces invalid UTF-8 with U+FFFD; false from `valid_utf8` when there was any.
bool valid_utf8(std::string_view text);
std::string to_valid_utf8(std::string_view text);

// "2025-03-01T09:30:00.000Z".
std::string iso_time(std::chrono::system_clock::time_point at);
inline std::string iso_now() { return iso_time(std::chrono::system_clock::now()); }

// Random lower-case hex, for ids nobody must guess or collide with.
std::string random_hex(std::size_t bytes);

// Standard Base64 (padding optional); nothing when a character is not of the alphabet.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace zhost
