#include "core/line_scan.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

namespace zr {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}

  std::optional<LineFacts> run();

 private:
  enum class Key { Other, Type, Rpc, Text };

  void skip_space() {
    while (at_ < s_.size() && is_space(s_[at_])) ++at_;
  }
  bool string();
  bool escape();
  bool number();
  bool literal(std::string_view word);
  bool equals_decoded(size_t begin, size_t end, std::string_view ascii) const;

  std::string_view s_;
  size_t at_ = 0;
};

// Reads a string from its opening quote to past its closing one.
bool Scanner::string() {
  ++at_;
  for (;;) {
    while (at_ < s_.size() && s_[at_] != '"' && s_[at_] != '\\' &&
           static_cast<unsigned char>(s_[at_]) >= 0x20) {
      ++at_;
    }
    if (at_ >= s_.size()) return false;
    const char c = s_[at_];
    if (c == '"') {
      ++at_;
      return true;
    }
    if (c != '\\' || !escape()) return false;
  }
}

// Reads the four hex digits of a \u escape at `at`.
std::optional<unsigned> read_hex4(std::string_view s, size_t at) {
  if (at + 4 > s.size()) return std::nullopt;
  unsigned code = 0;
  for (size_t k = 0; k < 4; ++k) {
    const int v = hex_value(s[at + k]);
    if (v < 0) return std::nullopt;
    code = code * 16 + static_cast<unsigned>(v);
  }
  return code;
}

// Reads one escape from its backslash; a high surrogate must be followed by a low one, and a low
// one never stands alone.
bool Scanner::escape() {
  if (++at_ >= s_.size()) return false;
  const char c = s_[at_];
  if (c == '"' || c == '\\' || c == '/' || c == 'b' || c == 'f' || c == 'n' || c == 'r' ||
      c == 't') {
    ++at_;
    return true;
  }
  if (c != 'u') return false;
  const auto code = read_hex4(s_, at_ + 1);
  if (!code) return false;
  at_ += 5;
  if (*code >= 0xDC00 && *code <= 0xDFFF) return false;
  if (*code < 0xD800 || *code > 0xDBFF) return true;
  if (at_ + 1 >= s_.size() || s_[at_] != '\\' || s_[at_ + 1] != 'u') return false;
  const auto low = read_hex4(s_, at_ + 2);
  if (!low || *low < 0xDC00 || *low > 0xDFFF) return false;
  at_ += 6;
  return true;
}

// Reads a number; one whose value is too large for a double is refused, as the JSON reader
// refuses it.
bool Scanner::number() {
  const size_t begin = at_;
  if (s_[at_] == '-') ++at_;
  if (at_ >= s_.size() || !is_digit(s_[at_])) return false;
  const size_t int_begin = at_;
  if (s_[at_] == '0') {
    ++at_;
  } else {
    while (at_ < s_.size() && is_digit(s_[at_])) ++at_;
  }
  const size_t int_digits = at_ - int_begin;
  const bool int_zero = s_[int_begin] == '0';
  long long leading_fraction_zeros = -1;  // -1: no non-zero digit after the point
  if (at_ < s_.size() && s_[at_] == '.') {
    const size_t frac_begin = ++at_;
    while (at_ < s_.size() && is_digit(s_[at_])) {
      if (leading_fraction_zeros < 0 && s_[at_] != '0') {
        leading_fraction_zeros = static_cast<long long>(at_ - frac_begin);
      }
      ++at_;
    }
    if (at_ == frac_begin) return false;
  }
  long long exponent = 0;
  if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
    ++at_;
    bool negative = false;
    if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) negative = s_[at_++] == '-';
    const size_t exp_begin = at_;
    while (at_ < s_.size() && is_digit(s_[at_])) {
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (s_[at_] - '0');
      ++at_;
    }
    if (at_ == exp_begin) return false;
    if (negative) exponent = -exponent;
  }
  // The decimal place of the first significant digit tells whether the value can overflow.
  long long magnitude;
  if (!int_zero) {
    magnitude = static_cast<long long>(int_digits) - 1 + exponent;
  } else if (leading_fraction_zeros >= 0) {
    magnitude = -(leading_fraction_zeros + 1) + exponent;
  } else {
    return true;  // zero
  }
  if (magnitude < 300) return true;
  if (magnitude > 400) return false;
  double value;
  const auto [end, ec] = std::from_chars(s_.data() + begin, s_.data() + at_, value);
  return ec == std::errc() && end == s_.data() + at_;
}

bool Scanner::literal(std::string_view word) {
  if (s_.substr(at_, word.size()) != word) return false;
  at_ += word.size();
  return true;
}

// Whether the string between `begin` and `end` (without quotes) decodes to `ascii`.
bool Scanner::equals_decoded(size_t begin, size_t end, std::string_view ascii) const {
  if (end - begin > ascii.size() * 6) return false;
  size_t matched = 0;
  for (size_t i = begin; i < end; ++i) {
    unsigned code = static_cast<unsigned char>(s_[i]);
    if (code == '\\') {
      const char e = s_[++i];
      switch (e) {
        case 'u':
          code = *read_hex4(s_, i + 1);
          i += 4;
          break;
        case 'b':
          code = '\b';
          break;
        case 'f':
          code = '\f';
          break;
        case 'n':
          code = '\n';
          break;
        case 'r':
          code = '\r';
          break;
        case 't':
          code = '\t';
          break;
        default:
          code = static_cast<unsigned char>(e);
          break;
      }
    }
    if (matched >= ascii.size() || code != static_cast<unsigned char>(ascii[matched])) return false;
    ++matched;
  }
  return matched == ascii.size();
}

std::optional<LineFacts> Scanner::run() {
  LineFacts facts;
  std::vector<char> open;  // '{' or '[' for each container the scan is inside
  Key key = Key::Other;    // the member of the outermost object whose value comes next
  // The JSON reader skips a byte order mark at the start.
  if (s_.substr(0, 3) == "\xEF\xBB\xBF") at_ = facts.start = 3;
  skip_space();
  if (at_ < s_.size() && s_[at_] == '{') facts.object = true;
  for (;;) {
    // A value.
    skip_space();
    if (at_ >= s_.size()) return std::nullopt;
    const size_t begin = at_;
    const char c = s_[at_];
    const bool outer_member = open.size() == 1 && open[0] == '{';
    bool empty_container = false;
    if (c == '{' || c == '[') {
      open.push_back(c);
      ++at_;
      skip_space();
      if (at_ < s_.size() && s_[at_] == (c == '{' ? '}' : ']')) {
        ++at_;
        open.pop_back();
        empty_container = true;
      }
    } else if (c == '"') {
      if (!string()) return std::nullopt;
    } else if (c == '-' || is_digit(c)) {
      if (!number()) return std::nullopt;
    } else if (!(literal("true") || literal("false") || literal("null"))) {
      return std::nullopt;
    }
    if (outer_member && key == Key::Type) {
      facts.close_guard = c == '"' && equals_decoded(begin + 1, at_ - 1, "shell.closeGuard");
    } else if (outer_member && key == Key::Text) {
      facts.text = c == '"' ? std::optional(std::pair(begin, at_)) : std::nullopt;
    }
    if (c == '[' && !empty_container) continue;
    // What follows a value (or an opening brace): a member's key, a comma or a closing bracket.
    bool expect_key = c == '{' && !empty_container;
    for (;;) {
      if (open.empty()) {
        skip_space();
        // The JSON reader takes a NUL byte for the end of its input: what follows one is ignored.
        if (at_ != s_.size() && s_[at_] != '\0') return std::nullopt;
        facts.length = at_;
        return facts;
      }
      if (!expect_key) {
        skip_space();
        if (at_ >= s_.size()) return std::nullopt;
        const char sep = s_[at_++];
        const char close = open.back() == '{' ? '}' : ']';
        if (sep == close) {
          open.pop_back();
          continue;
        }
        if (sep != ',') return std::nullopt;
        if (open.back() == '[') break;
      }
      // A member: its key, a colon, then its value.
      skip_space();
      if (at_ >= s_.size() || s_[at_] != '"') return std::nullopt;
      const size_t key_begin = at_;
      if (!string()) return std::nullopt;
      if (open.size() == 1) {
        key = equals_decoded(key_begin + 1, at_ - 1, "type")   ? Key::Type
              : equals_decoded(key_begin + 1, at_ - 1, "rpc")  ? Key::Rpc
              : equals_decoded(key_begin + 1, at_ - 1, "text") ? Key::Text
                                                               : Key::Other;
        if (key == Key::Rpc) facts.rpc = true;
      }
      skip_space();
      if (at_ >= s_.size() || s_[at_] != ':') return std::nullopt;
      ++at_;
      break;
    }
  }
}

}  // namespace

std::optional<LineFacts> scan_line(std::string_view text) { return Scanner(text).run(); }

}  // namespace zr
