#pragma once
// The chunks of a streamed chat completion, gathered into one reply: the answer and reasoning as
// they arrive (handed on at once), tool calls assembled from their fragments, and token usage.

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/think_splitter.h"

namespace zhost::agent {

struct ToolCall {
  std::string id;
  std::string name;
  std::string arguments;  // JSON text as the model wrote it, possibly malformed
};

struct TokenUsage {
  long long prompt = 0;
  long long completion = 0;
  long long total() const { return prompt + completion; }
};

struct ModelReply {
  std::string content;
  std::string reasoning;
  std::vector<ToolCall> calls;
  std::string finish_reason;
  std::optional<TokenUsage> usage;
};

class ChatStream {
 public:
  // Limits that keep a runaway or hostile server from filling memory.
  static constexpr std::size_t kMaxText = 4 * 1024 * 1024;
  static constexpr std::size_t kMaxCalls = 32;

  struct Sink {
    std::function<void(std::string_view)> content;
    std::function<void(std::string_view)> reasoning;
  };
  explicit ChatStream(Sink sink) : sink_(std::move(sink)) {}

  // Takes the data of one event. A failure text when the server reported an error in the stream
  // or the reply outgrew the limits; the reply so far stays readable.
  std::optional<std::string> take(std::string_view data);
  // The stream ended; releases text held back while a tag was incomplete.
  void finish();
  bool done() const { return done_; }
  // Chunks that were not JSON of the expected shape (skipped).
  int skipped() const { return skipped_; }
  const ModelReply& reply() const { return reply_; }

 private:
  std::optional<std::string> take_delta(const nlohmann::json& delta);
  void emit(const ThinkSplitter::Pieces& pieces);

  Sink sink_;
  ModelReply reply_;
  ThinkSplitter think_;
  std::vector<long long> call_index_;  // the server's index of each assembled call
  bool done_ = false;
  int skipped_ = 0;
};

}  // namespace zhost::agent
