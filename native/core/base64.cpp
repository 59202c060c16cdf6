/*
 * Converts bytes to standard Base64 and back. The encoder sizes its output up front, already
 * filled with "=", and writes each 4-character group in place, so padding needs no extra step. The
 * decoder feeds 6 bits per character into a buffer and emits a byte whenever 8 have gathered.
 */
#include "core/base64.h"

#include <cstdint>

namespace zr {

std::string base64_encode(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Written in place: terminal floods pass through here, and appending a character at a time
  // cost more than the rest of the relay's work on the native side.
  std::string out((bytes.size() + 2) / 3 * 4, '=');
  // Read as unsigned so bytes of 0x80 and above shift without sign extension.
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  char* o = out.data();
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3, o += 4) {
    // Three bytes make 24 bits, cut into four 6-bit indexes: "Man" is 0x4D616E, giving 19, 22, 5,
    // 46, which is "TWFu".
    const std::uint32_t n = std::uint32_t(in[i]) << 16 | std::uint32_t(in[i + 1]) << 8 | in[i + 2];
    o[0] = kAlphabet[n >> 18];
    o[1] = kAlphabet[(n >> 12) & 63];
    o[2] = kAlphabet[(n >> 6) & 63];
    o[3] = kAlphabet[n & 63];
  }
  // One or two bytes are left over. For "M", n is 0x4D0000, which writes "TQ", and the two "="
  // from the initial fill remain, giving "TQ==".
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    const std::uint32_t n =
        std::uint32_t(in[i]) << 16 | (rest == 2 ? std::uint32_t(in[i + 1]) << 8 : 0);
    o[0] = kAlphabet[n >> 18];
    o[1] = kAlphabet[(n >> 12) & 63];
    if (rest == 2) o[2] = kAlphabet[(n >> 6) & 63];
  }
  return out;
}

// Decoding stops at the first "=", so anything after it is ignored, and unpadded input works the
// same way. Leftover bits under 8 are dropped. White space or any other stray character gives
// nullopt, and empty text gives an empty string.
std::optional<std::string> base64_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const unsigned char c : text) {
    if (c == '=') break;
    const int v = c >= 'A' && c <= 'Z'   ? c - 'A'
                  : c >= 'a' && c <= 'z' ? c - 'a' + 26
                  : c >= '0' && c <= '9' ? c - '0' + 52
                  : c == '+'             ? 62
                  : c == '/'             ? 63
                                         : -1;
    if (v < 0) return std::nullopt;
    buffer = (buffer << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    // Only the low bits+8 bits of the buffer matter, so the old bits shifted out of 32 do no harm.
    // For "TQ", 19 and 16 make 0x4D0 with 12 bits, which yields 0x4D ("M") and leaves 4 bits
    // unused.
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

}  // namespace zr
