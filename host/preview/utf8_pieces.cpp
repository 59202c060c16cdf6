#include "preview/utf8_pieces.h"

namespace zhost::preview {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid character starting at `at`: 0 when the bytes there are invalid, -1 when
// they are a valid beginning cut off by the end of the text.
int char_length(std::string_view s, std::size_t at) {
  const auto b0 = static_cast<unsigned char>(s[at]);
  if (b0 < 0x80) return 1;
  int need;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3;
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // beyond U+10FFFF
  } else {
    return 0;
  }
  for (int i = 1; i < need; ++i) {
    if (at + i >= s.size()) return -1;
    const auto b = static_cast<unsigned char>(s[at + i]);
    const bool ok = i == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
    if (!ok) return 0;
  }
  return need;
}

// Appends the valid text of `s` to `out`; returns where an unfinished character begins (or
// s.size()).
std::size_t append_valid(std::string_view s, std::string& out) {
  std::size_t at = 0;
  while (at < s.size()) {
    const int n = char_length(s, at);
    if (n < 0) return at;
    if (n == 0) {
      out += kReplacement;
      ++at;
    } else {
      out.append(s.substr(at, n));
      at += n;
    }
  }
  return at;
}

}  // namespace

std::string valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const std::size_t end = append_valid(text, out);
  if (end < text.size()) out += kReplacement;
  return out;
}

std::string Utf8Pieces::feed(std::string_view piece) {
  pending_.append(piece);
  std::string out;
  out.reserve(pending_.size());
  const std::size_t end = append_valid(pending_, out);
  pending_.erase(0, end);
  return out;
}

std::string Utf8Pieces::finish() {
  std::string out = pending_.empty() ? std::string() : std::string(kReplacement);
  pending_.clear();
  return out;
}

}  // namespace zhost::preview
