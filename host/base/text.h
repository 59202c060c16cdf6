#pragma once
// Small text helpers shared by the host's parts: trimming, times, random ids. UTF-8 itself is
// core/utf8.h's.

#include <chrono>
#include <string>
#include <string_view>

namespace zhost {

// Trims white space at both ends, Unicode spaces included.
std::string trim(std::string_view text);

// "2025-03-01T09:30:00.000Z".
std::string iso_time(std::chrono::system_clock::time_point at);
inline std::string iso_now() { return iso_time(std::chrono::system_clock::now()); }

// Random lower-case hex, for ids nobody must guess or collide with.
std::string random_hex(std::size_t bytes);

}  // namespace zhost
