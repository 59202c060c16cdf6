#pragma once
// Runs one shell command for the agent in the project folder: its own process group, output
// (standard output and error together) streamed as it comes, a time limit, and the whole group
// killed on stop, on time-out, and when the command ends (nothing it started is left behind).

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/stop_signal.h"

namespace zhost::agent {

struct CommandOutcome {
  bool started = false;
  std::string error;   // why it did not start
  int exit_code = -1;  // -1 when it ended by a signal
  int signal = 0;
  bool timed_out = false;
  bool stopped = false;
  std::string output;  // the beginning and the end, when it was long
  bool cut = false;
};

struct CommandLimits {
  std::chrono::milliseconds time{std::chrono::minutes(2)};
  std::size_t kept_head = 8 * 1024;    // output kept from the beginning…
  std::size_t kept_tail = 24 * 1024;   // …and from the end
  std::size_t streamed = 1024 * 1024;  // output passed on live, after which it is only kept
};

// `on_output` gets valid UTF-8 pieces in order, on the calling thread.
CommandOutcome run_command(const std::string& command, const std::filesystem::path& cwd,
                           const CommandLimits& limits,
                           const std::function<void(std::string_view)>& on_output,
                           StopSignal& stop);

// The same for a program started with this argument list, no shell between: `args[0]` is looked
// up in PATH unless it holds a "/". Arguments reach the program exactly as given.
CommandOutcome run_program(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                           const CommandLimits& limits,
                           const std::function<void(std::string_view)>& on_output,
                           StopSignal& stop);

// The full path of a program in PATH (or `name` itself when it holds a "/" and is executable).
std::optional<std::string> find_program(const std::string& name);

}  // namespace zhost::agent
