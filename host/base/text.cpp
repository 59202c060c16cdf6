/*
 * Text helpers: trimming that recognises ASCII and several multi-byte UTF-8 spaces, UTC timestamps
 * with milliseconds, and random hex strings from a per-thread generator. space_at tells both
 * whether a space starts at a byte index and how many bytes it spans, and trim uses that width to
 * step over spaces.
 */
#include "base/text.h"

#include <ctime>
#include <random>

#include "core/utf8.h"

namespace zhost {

namespace {

bool space_at(std::string_view s, std::size_t i, std::size_t& width) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // Tab through carriage return covers tab, line feed, vertical tab, form feed and carriage
  // return.
  if (c == ' ' || (c >= '\t' && c <= '\r')) {
    width = 1;
    return true;
  }
  for (std::string_view seq : {"\xC2\xA0", "\xC2\x85", "\xE1\x9A\x80", "\xE2\x80\xA8",
                               "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"}) {
    // substr shortens near the end of the text, so a sequence cut short there never matches.
    if (s.substr(i, seq.size()) == seq) {
      width = seq.size();
      return true;
    }
  }
  // U+2000 to U+200A
  if (i + 2 < s.size() && c == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
      static_cast<unsigned char>(s[i + 2]) <= 0x8A) {
    width = 3;
    return true;
  }
  return false;
}

}  // namespace

std::string trim(std::string_view s) {
  std::size_t begin = 0, width = 0;
  while (begin < s.size() && space_at(s, begin, width)) begin += width;
  // end marks the byte after the last non-space character, so inner spaces stay and only trailing
  // ones go; "  a b  " gives "a b".
  std::size_t end = begin;
  for (std::size_t i = begin; i < s.size();) {
    if (space_at(s, i, width)) {
      i += width;
    } else {
      std::size_t n = zr::utf8_sequence_length(s, i);
      // When no length is reported the loop still advances one byte, so it always ends.
      i += n ? n : 1;
      end = i;
    }
  }
  return std::string(s.substr(begin, end - begin));
}

std::string iso_time(std::chrono::system_clock::time_point at) {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(at.time_since_epoch()).count();
  // Seconds and the fraction come from the same millisecond count; 1500 ms gives second 1 and
  // ".500".
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[40];
  std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(ms % 1000));
  return text;
}

std::string random_hex(std::size_t bytes) {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes; ++i) {
    // Each draw contributes only its low byte, written as two digits with the high nibble first,
    // so the result is twice as long as bytes.
    auto b = static_cast<unsigned>(generator() & 0xFF);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

}  // namespace zhost
