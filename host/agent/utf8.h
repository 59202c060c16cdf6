#pragma once
// Text that goes into JSON must be valid UTF-8, while command output and files may be anything;
// whole texts are cleaned with zhost::to_valid_utf8, streams with zhost::Utf8Pieces.

#include <string>
#include <string_view>

namespace zhost::agent {

// At most `max` bytes of `text`, never ending inside a character.
std::string_view utf8_prefix(std::string_view text, std::size_t max);

// Characters (code points) of valid UTF-8 text.
std::size_t char_count(std::string_view text);

}  // namespace zhost::agent
