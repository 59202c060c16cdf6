#pragma once
// Connectors: outside services the agent reaches through local tool servers. The catalogue is
// `connectors.json` in the data folder (written with the shipped entries when missing, and the
// user may add their own); which ones are on is kept in `connectors-state.json`; a token lives in
// the keychain as "connector.<id>" and reaches only its server's environment.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "agent/mcp_server.h"
#include "agent/stop_signal.h"
#include "base/module.h"

namespace zhost::agent {

struct ConnectorEntry {
  std::string id, title, about;
  McpCommand command;
  std::string auth;       // "token" or empty
  std::string token_env;  // the variable the token is handed in
  std::string help_url;   // where a token is made
};

struct ConnectorLimits {
  std::chrono::milliseconds start = std::chrono::seconds(60);  // npx may download first
  std::chrono::milliseconds call = std::chrono::minutes(2);
};

// One tool of a started server as the model sees it.
struct ConnectorTool {
  std::string name;  // "<connector id>__<tool>"
  std::string tool;  // the server's own name
  std::size_t server = 0;
  bool read_only = false;  // the server says it changes nothing
  json definition;         // for the chat-completions `tools`
};

// The servers a task started; they stop with it.
class ConnectorSession {
 public:
  struct Failure {
    std::string id, text;
  };
  const std::vector<ConnectorTool>& tools() const { return tools_; }
  const std::vector<Failure>& failures() const { return failures_; }
  const ConnectorTool* find(const std::string& name) const;
  // The tool's result as text; a failure text when the call or the server failed.
  Result<std::string> call(const ConnectorTool& tool, const json& args, StopSignal& stop);

 private:
  friend class Connectors;
  std::vector<std::unique_ptr<McpServer>> servers_;
  std::vector<std::string> titles_;
  std::vector<ConnectorTool> tools_;
  std::vector<Failure> failures_;
  ConnectorLimits limits_;
};

class Connectors {
 public:
  Connectors(std::filesystem::path data, NativeServices& native, ConnectorLimits limits = {});

  // The chat's `connectors` items. Asks the keychain: never on the input thread.
  json items();
  std::optional<ConnectorEntry> entry(const std::string& id);
  bool has_token(const std::string& id);
  Status set_on(const std::string& id, bool on);
  Status store_token(const std::string& id, const std::string& token);
  Status forget_token(const std::string& id);
  // Really starts the server and lists its tools: the note for the page.
  Result<std::string> check(const std::string& id);
  // Starts every connector that is on and ready, for one task.
  std::unique_ptr<ConnectorSession> open(StopSignal& stop);

 private:
  std::vector<ConnectorEntry> catalogue();
  std::set<std::string> enabled();
  std::string state_of(const ConnectorEntry& e, bool on);
  Result<McpCommand> command_for(const ConnectorEntry& e);

  std::filesystem::path data_;
  NativeServices& native_;
  ConnectorLimits limits_;
  std::mutex mutex_;
  std::map<std::string, std::string> failed_;  // id → why its last start failed
};

}  // namespace zhost::agent
