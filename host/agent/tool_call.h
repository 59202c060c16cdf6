#pragma once
// One tool call of the model, from the permission decision (and its card) to the result.

#include <filesystem>
#include <set>
#include <string>

#include "agent/card_broker.h"
#include "agent/command_runner.h"
#include "agent/connectors.h"
#include "agent/outside_reads.h"
#include "agent/permissions.h"
#include "agent/secret_guard.h"
#include "agent/stop_signal.h"
#include "agent/tool_result.h"
#include "agent/turn_feed.h"

namespace zhost::agent {

struct CallContext {
  TurnFeed& feed;
  CardBroker& cards;
  StopSignal& stop;
  std::filesystem::path root;
  Modes modes;
  TaskGrants& grants;  // "allow until the end of the task" answers
  CommandLimits command_limits;
  const SecretGuard& secrets;
  const OutsideAccess* outside;  // none: nothing outside the project is read
};

struct CallOutcome {
  ToolResult result;
  bool stopped = false;  // the turn was stopped while the call waited or ran
  bool denied = false;   // the user refused it on its card
};

// Runs a call whose step is already shown. `args` is the parsed object.
CallOutcome run_tool_call(CallContext& ctx, const std::string& tool, const json& args);

// A connector's tool: asks first when it may change things, as a command does.
CallOutcome run_connector_call(CallContext& ctx, ConnectorSession& session,
                               const ConnectorTool& tool, const json& args);

}  // namespace zhost::agent
