#pragma once
// The commands that the page may invoke, with their argument names and types. The bridge
// checks arguments against this table before a command runs.

#include <functional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace zr {

struct AppState;
class Platform;

enum class ArgType { Any, Text, Bool, U16, U32 };

struct ArgSpec {
  std::string_view name;
  ArgType type;
};

// Receives a command's outcome: its result (null for commands without one) or its failure text.
// It may run on another thread, once the command has finished there.
using Completion = std::function<void(Result<nlohmann::json>)>;

// Runs a command whose arguments have been checked against its entry; it calls `done` exactly
// once, at once or from another thread.
using CommandHandler = void (*)(AppState&, Platform&, const nlohmann::json& args, Completion done);

struct CommandSpec {
  std::string_view name;
  std::vector<ArgSpec> args;
  CommandHandler run;
};

const std::vector<CommandSpec>& command_table();

// Checks the arguments and runs the command; called on the event-loop thread. Commands that could
// wait on a peer (a message to a host that does not read) finish on a worker thread, so the event
// loop never blocks on them.
void invoke_command(AppState& state, Platform& platform, std::string_view name,
                    const nlohmann::json& args, Completion done);

}  // namespace zr
