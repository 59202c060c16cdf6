#pragma once
// The tools offered to the model, as the chat-completions `tools` array, and how a call's
// arguments are shown in the chat (without the bulk of a file's content).

#include <string>

#include "base/module.h"

namespace zhost::agent {

// Every tool; without the writing ones in a read-only mode.
json tool_definitions(bool read_only);

bool is_known_tool(const std::string& name);

// The arguments as a step shows and stores them: long texts (a file's content, the fragments of
// an edit) are cut, since the chat only labels the step with the path.
json shown_args(const json& args);

}  // namespace zhost::agent
