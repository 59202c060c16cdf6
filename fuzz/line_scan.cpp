// One line of the host's output: the scanner that routes it without a JSON tree must accept
// exactly what the JSON reader accepts and find the same routing members.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/json_line.h"
#include "core/line_scan.h"
#include "core/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text =
      zr::valid_utf8(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto facts = zr::scan_line(text);
  const auto value = nlohmann::json::parse(text, nullptr, false);
  if (facts.has_value() == value.is_discarded()) std::abort();
  if (!facts) return 0;
  if (nlohmann::json::parse(text.substr(facts->start, facts->length - facts->start)) != value)
    std::abort();
  if (facts->object != value.is_object()) std::abort();
  if (!value.is_object()) return 0;
  const auto type = value.find("type");
  const bool guard = type != value.end() && type->is_string() && *type == "shell.closeGuard";
  if (facts->close_guard != guard || facts->rpc != value.contains("rpc")) std::abort();
  const auto member = value.find("text");
  const bool is_text = member != value.end() && member->is_string();
  if (facts->text.has_value() != is_text) std::abort();
  if (is_text) {
    const auto [begin, end] = *facts->text;
    if (nlohmann::json::parse(text.substr(begin, end - begin)) != *member) std::abort();
  }
  return 0;
}
