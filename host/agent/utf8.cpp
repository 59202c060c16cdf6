#include "agent/utf8.h"

#include "base/text.h"

namespace zhost::agent {

std::string clean_utf8_piece(std::string_view piece, std::string& carry) {
  std::string joined = std::move(carry) + std::string(piece);
  carry.clear();
  // A lead byte among the last three whose character needs more bytes than are here.
  std::size_t keep = joined.size();
  for (std::size_t back = 1; back <= 3 && back <= joined.size(); ++back) {
    auto c = static_cast<unsigned char>(joined[joined.size() - back]);
    if ((c & 0xC0) == 0x80) continue;
    std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (need > back) keep = joined.size() - back;
    break;
  }
  carry = joined.substr(keep);
  joined.resize(keep);
  return to_valid_utf8(joined);
}

std::string_view utf8_prefix(std::string_view text, std::size_t max) {
  if (text.size() <= max) return text;
  std::size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace zhost::agent
