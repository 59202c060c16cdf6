#include "core/json_line.h"

#include "core/utf8.h"

namespace zr {

std::string to_line(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<nlohmann::json> parse_line(std::string_view bytes) {
  std::string text = valid_utf8(bytes);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' ||
                           text.back() == '\t' || text.back() == '\v' || text.back() == '\f')) {
    text.pop_back();
  }
  auto value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace zr
