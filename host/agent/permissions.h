#pragma once
// Which tool calls go ahead, which ask the user first with a permission card, and which the
// current mode refuses. Reads never ask; writes and commands follow the permission mode, and
// the read-only modes (permission "plan", work mode "ask") refuse them outright.

#include <set>
#include <string>
#include <string_view>

namespace zhost::agent {

// `outside`: a connector's tool that may change things in the outside service.
enum class ToolKind { read, write, run, outside, question, unknown };
enum class Gate { allow, ask, refuse };

ToolKind kind_of(std::string_view tool);

struct Modes {
  std::string permission = "default";  // default, acceptEdits, plan
  std::string work = "agent";          // agent, debug, ask
  bool read_only() const { return permission == "plan" || work == "ask"; }
};

// What the user allowed until the end of the task: every write, and commands by their exact
// text only, since a later command that merely starts the same way ("ls && rm -rf ~") is
// another command.
struct TaskGrants {
  bool writes = false;
  std::set<std::string> commands;
  std::set<std::string> connector_tools;  // by the name the model calls them
};

// `allowed_for_task`: the user chose "allow until the end of the task" for this kind.
Gate gate_for(ToolKind kind, const Modes& modes, bool allowed_for_task);

// Why a read-only mode refuses a change, for the model and the step.
std::string read_only_refusal(const Modes& modes);

}  // namespace zhost::agent
