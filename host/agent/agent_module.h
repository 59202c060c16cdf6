#pragma once
// The agent's part of the host: the window's `send`, `stop`, `cardReply`, the queue and the
// context box; one task at a time per conversation, each on a thread of its own; the close
// warning while any task runs. Other parts of the host hand it tasks of their own through
// `AgentTasks`.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "agent/outside_reads.h"
#include "base/agent_tasks.h"
#include "base/module.h"

namespace zhost::agent {

class Connectors;

struct AgentOptions {
  int step_limit = 50;                                               // tool calls per task
  std::chrono::milliseconds command_time = std::chrono::minutes(2);  // default command limit
  // A finished task this long or longer also shows a desktop notification.
  std::chrono::milliseconds notify_after = std::chrono::seconds(20);
  // Told after each step that changed files (see Module::files_changed); may be empty.
  std::function<void(const Project&, const std::vector<std::string>&)> files_changed;
  // The keychain copies of a project's keys, kept out of what the model reads.
  std::function<std::vector<std::string>(const std::string& project_id)> held_secrets;
  // What the agent knows about the user (the memory profile), read at each task; may be empty.
  std::function<std::string()> user_profile;
  // The connectors whose tools a task may use; may be null.
  Connectors* connectors = nullptr;
  // Folders outside projects that the read tools may open.
  OutsideAccess outside;
  // Sees each chat message first; true when it kept the message back (a key in it). May be empty.
  std::function<bool(const json& send)> hold_back;
};

// The agent answers the window's messages and takes the tasks other parts of the host hand it.
class Agent : public Module, public AgentTasks {};

std::unique_ptr<Agent> make_agent_module(Outbox& out, NativeServices& native, Workspace& workspace,
                                         AgentOptions options = {});

}  // namespace zhost::agent
