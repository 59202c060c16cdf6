#pragma once
// The commands that the page may invoke, with their argument names and types. The bridge
// checks arguments against this table before a command runs.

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

struct CommandSpec {
  std::string_view name;
  std::vector<ArgSpec> args;
};

const std::vector<CommandSpec>& command_table();

// Checks the arguments and runs the command on the event-loop thread. Resolves with the result
// (null for commands without one) or rejects with the failure text.
Result<nlohmann::json> invoke_command(AppState& state, Platform& platform, std::string_view name,
                                      const nlohmann::json& args);

}  // namespace zr
