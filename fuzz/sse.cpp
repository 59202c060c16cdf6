// The model server's stream: bytes split at every possible place (the first byte chooses the
// piece size) go through the event parser, and each event's data through the chat stream that
// assembles the answer and the tool calls.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "agent/chat_stream.h"
#include "agent/sse_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  zhost::agent::SseParser parser;
  std::size_t streamed = 0;
  zhost::agent::ChatStream stream({[&](std::string_view s) { streamed += s.size(); },
                                   [&](std::string_view s) { streamed += s.size(); }});
  auto take = [&](const std::vector<zhost::agent::SseEvent>& events) {
    for (const auto& e : events) stream.take(e.data);
  };
  for (std::size_t at = 0; at < bytes.size(); at += piece)
    take(parser.feed(bytes.substr(at, piece)));
  take(parser.finish());
  stream.finish();
  if (stream.reply().calls.size() > zhost::agent::ChatStream::kMaxCalls) std::abort();
  return 0;
}
