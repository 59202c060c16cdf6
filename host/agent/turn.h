#pragma once
// One task of a conversation: the model answers in a stream, its tool calls become steps (with
// permission cards where the mode asks), and the turn ends with a final answer, an error, the
// step limit, or a stop.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "agent/card_broker.h"
#include "agent/command_runner.h"
#include "agent/connectors.h"
#include "agent/model_access.h"
#include "agent/outside_reads.h"
#include "agent/stop_signal.h"
#include "base/module.h"

namespace zhost::agent {

struct TurnRequest {
  std::string text;
  std::string work_mode = "agent";   // agent, debug, ask
  std::string power = "auto";        // the model choice
  std::string kind;                  // kind of work of the conversation
  json attachments = json::array();  // what the user attached in the composer
  // The ids under which the page shows this text as pending: sent while a task ran, waiting to
  // be taken into it.
  std::vector<std::string> pending = {};
  // A task of the application itself, not typed by the user: the chat marks it (`auto`).
  bool from_host = false;
};

struct ContextFigures {
  json parts = json::array();      // {label, chars}
  long long used = 0;              // tokens, when the server reported them
  std::optional<long long> limit;  // the model's context size, when known
};

struct TurnDeps {
  Outbox& out;
  Workspace& workspace;
  CardBroker& cards;
  ModelAccess& models;
  // Messages the user sent to steer the running task, taken before each model request.
  std::function<std::vector<TurnRequest>()> take_steer;
  // The context after each model request (for the chat's context box).
  std::function<void(const ContextFigures&)> on_context;
  // After a step that changed files: their project-relative paths, or none after a command.
  std::function<void(const Project&, const std::vector<std::string>&)> files_changed;
  int step_limit = 50;
  CommandLimits command_limits;
  // The keychain copies of the project's keys, hidden from every tool output with the values of
  // its .env files and the model key. Asked once a turn, off the input thread.
  std::function<std::vector<std::string>(const std::string& project_id)> held_secrets;
  // The user's memory profile, read once per task; may be empty.
  std::function<std::string()> user_profile;
  // Connectors whose servers the task starts; none without them.
  Connectors* connectors = nullptr;
  // Folders outside the project the read tools may open; without them nothing outside is read.
  OutsideAccess outside;
};

struct TurnOutcome {
  bool finished = false;  // ended with a final answer
  bool stopped = false;
  bool changed_files = false;
};

// The user's text is stored and shown first, so it is kept whatever happens next.
TurnOutcome run_turn(TurnDeps& deps, const Project& project, const std::string& sid,
                     const TurnRequest& request, StopSignal& stop);

// The stop texts the chat recognises.
inline constexpr const char* kStoppedText = "Задача прервана";

}  // namespace zhost::agent
