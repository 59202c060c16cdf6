#pragma once
// The stored conversation as the model's messages, trimmed to fit its context, and what fills
// that context, for the context box of the chat.

#include <cstddef>
#include <string>
#include <vector>

#include "base/module.h"

namespace zhost::agent {

struct ModelHistory {
  json messages = json::array();  // user, assistant (with tool_calls) and tool messages
  bool trimmed = false;           // earlier tasks were left out to fit
};

// `entries` in the stored form {kind, text, meta}. Whole tasks (a user message and everything
// after it up to the next) are dropped from the start while the text exceeds `max_chars`; the
// last task always stays.
ModelHistory history_messages(const json& entries, std::size_t max_chars);

// Shortens the oldest long tool results until the messages fit in `max_chars`: within a task
// the latest results matter most.
void compact_results(json& messages, std::size_t max_chars);

// Parts of the context {label, chars}, in the order the chat shows them.
json context_parts(const std::string& system, const json& tools, const json& messages);

}  // namespace zhost::agent
