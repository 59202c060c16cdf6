#pragma once
// What the reader of the host's output needs to know of one line, found in a single pass over
// its text without building a JSON tree: a line of megabytes is forwarded as the text it came
// in, and only the page parses it.

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace zr {

struct LineFacts {
  bool object = false;       // the value is an object
  bool close_guard = false;  // its last `type` member is the string "shell.closeGuard"
  bool rpc = false;          // it has an `rpc` member, whatever its value
  // Where the last `text` member's string sits in the line, quotes included; nothing when the
  // member is missing or not a string.
  std::optional<std::pair<std::size_t, std::size_t>> text;
  // Where the value and the white space around it start (after a byte order mark) and end (at
  // the end of the line, unless a NUL byte ends it early).
  std::size_t start = 0;
  std::size_t length = 0;
};

// Accepts exactly what the JSON reader accepts (one value, white space around it, numbers that
// fit a double, a byte order mark before it, anything after a NUL byte ignored) and gives what
// routing looks at; nothing for any other text. The text must be valid UTF-8. Nesting is kept on a
// heap stack, so no input can exhaust the thread's stack.
std::optional<LineFacts> scan_line(std::string_view text);

}  // namespace zr
