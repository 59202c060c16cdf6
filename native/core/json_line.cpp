#include "core/json_line.h"

#include "core/utf8.h"

namespace zr {

std::string to_line(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string line_text(std::string_view bytes) {
  // White space is ASCII, which the replacement of invalid bytes leaves alone: trimming first
  // spares the copy of what is trimmed.
  while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == '\n' || bytes.back() == '\r' ||
                            bytes.back() == '\t' || bytes.back() == '\v' || bytes.back() == '\f')) {
    bytes.remove_suffix(1);
  }
  return valid_utf8(bytes);
}

std::optional<nlohmann::json> parse_line(std::string_view bytes) {
  auto value = nlohmann::json::parse(line_text(bytes), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace zr
