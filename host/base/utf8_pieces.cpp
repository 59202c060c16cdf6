/*
 * Turns streamed bytes into valid UTF-8 while holding back a character cut at the end of a piece.
 * feed appends to pending_, finds where an unfinished tail begins, cleans and returns everything
 * before it and keeps the tail; finish cleans whatever remains and empties the wait.
 */
#include "base/utf8_pieces.h"

#include "base/text.h"
#include "core/utf8.h"

namespace zhost {
namespace {

// Where a character that the end of `s` cuts short begins, or s.size().
std::size_t unfinished_tail(std::string_view s) {
  std::size_t i = s.size();
  std::size_t continuations = 0;
  // Steps back over at most three continuation bytes to reach the lead byte.
  while (i > 0 && continuations < 3 && (static_cast<unsigned char>(s[i - 1]) & 0xC0) == 0x80) {
    --i;
    ++continuations;
  }
  if (i == 0) return s.size();
  const auto lead = static_cast<unsigned char>(s[i - 1]);
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  // The tail waits only when its lead promises more bytes than are present: a three-byte lead with
  // one continuation has 2 of 3, so the cut is at the lead.
  return length > continuations + 1 ? i - 1 : s.size();
}

}  // namespace

std::string Utf8Pieces::feed(std::string_view piece) {
  pending_.append(piece);
  const std::size_t cut = unfinished_tail(pending_);
  std::string out = zr::valid_utf8(std::string_view(pending_).substr(0, cut));
  pending_.erase(0, cut);
  return out;
}

std::string Utf8Pieces::finish() {
  std::string out = zr::valid_utf8(pending_);
  pending_.clear();
  return out;
}

}  // namespace zhost
