#pragma once
// One connector's tool server, a child process speaking the Model Context Protocol (JSON-RPC 2.0,
// one message a line) over its standard input and output. Every wait has a time limit and ends
// at once when the turn stops; a server that exits, hangs or answers out of protocol gives a
// failure text and is stopped.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "agent/stop_signal.h"
#include "base/module.h"

namespace zhost::agent {

struct McpCommand {
  std::string command;  // looked up in PATH
  std::vector<std::string> args;
  std::map<std::string, std::string> env;  // added to the host's own environment
};

class McpServer {
 public:
  explicit McpServer(std::string title) : title_(std::move(title)) {}
  ~McpServer() { stop(); }
  McpServer(const McpServer&) = delete;
  McpServer& operator=(const McpServer&) = delete;

  // Starts the process and completes the protocol's handshake within `limit`.
  Status start(const McpCommand& command, std::chrono::milliseconds limit,
               StopSignal* stop = nullptr);
  // The server's tools as it lists them (each with `name`, `inputSchema`, maybe `annotations`).
  Result<json> list_tools(std::chrono::milliseconds limit, StopSignal* stop = nullptr);
  // The `result` of a tools/call.
  Result<json> call_tool(const std::string& name, const json& args, std::chrono::milliseconds limit,
                         StopSignal* stop = nullptr);
  // Closes its input, then terminates and reaps it.
  void stop();
  bool running() const { return pid_ > 0; }

 private:
  Result<json> request(const std::string& method, const json& params,
                       std::chrono::milliseconds limit, StopSignal* stop);
  bool write_line(const std::string& line);
  zr::Failure abandon(const std::string& why);

  std::string title_;
  pid_t pid_ = -1;
  int in_ = -1;   // its standard input
  int out_ = -1;  // its standard output
  int wake_[2] = {-1, -1};
  std::string buffer_;
  long long next_id_ = 1;
};

}  // namespace zhost::agent
