#pragma once
// UTF-8 as both processes need it: the window's JSON must be valid UTF-8, while file names,
// command output and lines from a child process may be anything.

#include <cstddef>
#include <string>
#include <string_view>

namespace zr {

// Length of the valid UTF-8 sequence starting at s[i] (no overlong forms, no surrogates,
// nothing beyond U+10FFFF), or 0 when it is invalid or cut short.
std::size_t utf8_sequence_length(std::string_view s, std::size_t i);

bool is_valid_utf8(std::string_view text);

// Replaces every invalid sequence with U+FFFD, one per byte that starts none.
std::string valid_utf8(std::string_view bytes);

// At most `max` bytes of valid text, never ending inside a character.
std::string_view utf8_prefix(std::string_view text, std::size_t max);

// At most `chars` characters (code points), never cutting one in half.
std::string utf8_cut_chars(std::string_view text, std::size_t chars);

// Characters (code points) of valid text.
std::size_t utf8_char_count(std::string_view text);

}  // namespace zr
