#pragma once
// Server-sent events read incrementally from a byte stream that may split anywhere, a line
// ending ("\r\n") included.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zhost::agent {

struct SseEvent {
  std::string name;  // the `event:` field, empty for the default "message"
  std::string data;  // `data:` lines joined with "\n"
};

class SseParser {
 public:
  // A line longer than this is a broken stream, not an event to keep buffering.
  static constexpr std::size_t kMaxLine = 16 * 1024 * 1024;

  // Takes the next piece of the stream; returns the events it completed. False in `ok` once a
  // line has grown past kMaxLine (the parser then ignores the rest).
  std::vector<SseEvent> feed(std::string_view bytes);
  bool ok() const { return ok_; }
  // The stream ended: an event without its closing blank line still counts.
  std::vector<SseEvent> finish();

 private:
  void take_line(std::string_view line, std::vector<SseEvent>& out);
  void dispatch(std::vector<SseEvent>& out);

  std::string line_;
  bool after_cr_ = false;
  bool ok_ = true;
  std::string name_;
  std::string data_;
  bool has_data_ = false;
};

}  // namespace zhost::agent
