/*
 * Splits incoming bytes into lines ended by "\r", "\n" or "\r\n" and reads each line as an event
 * field. A blank line, or the call to finish, turns the gathered fields into one event.
 */
#include "agent/sse_parser.h"

namespace zhost::agent {

std::vector<SseEvent> SseParser::feed(std::string_view bytes) {
  std::vector<SseEvent> out;
  if (!ok_) return out;
  for (char c : bytes) {
    // after_cr_ is kept between calls, so a "\r" at the end of one chunk and a "\n" at the start
    // of the next make one line break, not an extra blank line that would dispatch early.
    if (after_cr_) {
      after_cr_ = false;
      if (c == '\n') continue;  // the second half of "\r\n"
    }
    if (c == '\r' || c == '\n') {
      after_cr_ = c == '\r';
      take_line(line_, out);
      line_.clear();
      continue;
    }
    // The check comes before the append, so a line may hold exactly kMaxLine bytes. Once ok_ is
    // false, every later feed and finish returns nothing.
    if (line_.size() >= kMaxLine) {
      ok_ = false;
      line_.clear();
      return out;
    }
    line_.push_back(c);
  }
  return out;
}

std::vector<SseEvent> SseParser::finish() {
  std::vector<SseEvent> out;
  if (!ok_) return out;
  if (!line_.empty()) take_line(line_, out);
  line_.clear();
  dispatch(out);
  return out;
}

void SseParser::take_line(std::string_view line, std::vector<SseEvent>& out) {
  if (line.empty()) {
    dispatch(out);
    return;
  }
  if (line.front() == ':') return;  // a comment, used by servers as a keep-alive
  std::string_view field = line;
  std::string_view value;
  if (auto colon = line.find(':'); colon != std::string_view::npos) {
    field = line.substr(0, colon);
    value = line.substr(colon + 1);
    // Only one space after the colon is dropped, so "data:  x" keeps " x".
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  }
  if (field == "data") {
    // Data lines "a" and "b" give "a\nb". An event whose data lines are all empty still
    // dispatches, because has_data_ decides and data_ does not.
    if (has_data_) data_.push_back('\n');
    data_.append(value);
    has_data_ = true;
  } else if (field == "event") {
    name_ = value;
  }
}

void SseParser::dispatch(std::vector<SseEvent>& out) {
  if (has_data_) out.push_back({name_, data_});
  name_.clear();
  data_.clear();
  has_data_ = false;
}

}  // namespace zhost::agent
