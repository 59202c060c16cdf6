/*
 * Checks, repairs and cuts UTF-8 text. utf8_sequence_length is the one validator that the
 * checking, repairing and character-cutting functions walk the text with. utf8_prefix and
 * utf8_char_count look only at continuation-byte bits.
 */
#include "core/utf8.h"

namespace zr {

std::size_t utf8_sequence_length(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = byte(i);
  if (b < 0x80) return 1;
  std::size_t n;
  // lo and hi bound the second byte only. E0 needs A0..BF there, ruling out overlong three-byte
  // forms; F0 starts at 90, and F4 stops at 8F, the limit of U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 could only start overlong two-byte forms, so two-byte leads begin at C2.
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid, not shorter.
  if (i + n > s.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return n;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = utf8_sequence_length(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t ascii = i;  // most text is ASCII: copied a run at a time
    while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
    if (ascii > i) {
      out.append(bytes.substr(i, ascii - i));
      i = ascii;
      continue;
    }
    if (const std::size_t n = utf8_sequence_length(bytes, i)) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out.append("\xEF\xBF\xBD");
      // Only one byte is skipped: E2 28 A1 becomes U+FFFD, "(" and another U+FFFD.
      ++i;
    }
  }
  return out;
}

std::string_view utf8_prefix(std::string_view text, std::size_t max) {
  if (text.size() <= max) return text;
  std::size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string utf8_cut_chars(std::string_view text, std::size_t chars) {
  std::size_t i = 0;
  for (std::size_t count = 0; i < text.size() && count < chars; ++count) {
    const std::size_t n = utf8_sequence_length(text, i);
    // An invalid byte counts as one character and is kept as it is.
    i += n ? n : 1;
  }
  return std::string(text.substr(0, i));
}

std::size_t utf8_char_count(std::string_view text) {
  std::size_t n = 0;
  // Counts the bytes that are not continuation bytes, which equals code points only for valid
  // text.
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace zr
