#pragma once
// What one tool call gives back: the step's outcome for the chat and the text the model reads.

#include <optional>
#include <string>

#include "agent/line_diff.h"

namespace zhost::agent {

struct ToolResult {
  bool ok = true;
  std::string text;                  // shown in the step (its output)
  std::optional<std::string> model;  // what the model reads, when it differs from `text`
  std::optional<LineChange> change;  // for file writes: line counts and diff

  const std::string& for_model() const { return model ? *model : text; }

  static ToolResult failure(std::string text) { return {false, std::move(text), std::nullopt, {}}; }
};

}  // namespace zhost::agent
