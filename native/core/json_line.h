#pragma once
// The host line protocol's text form: one JSON value per line, written compactly with object
// members in ascending key order, read leniently (invalid UTF-8 becomes U+FFFD).

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zr {

// Compact, keys sorted, line breaks inside strings escaped: one line without "\n".
std::string to_line(const nlohmann::json& value);

// A line's text as the reader takes it: lossy UTF-8, trailing white space stripped.
std::string line_text(std::string_view bytes);

// Decodes a line as the reader does: its text, then one JSON value.
// Anything that is not valid JSON (an empty line included) gives nothing.
std::optional<nlohmann::json> parse_line(std::string_view bytes);

}  // namespace zr
