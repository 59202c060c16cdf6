#pragma once
// A dev server that fails to start is handed to the agent to repair: once, until the user starts
// the server again or opens another project, and never while the user's own work runs (the
// agent refuses then). These are the rules of when, and the task's text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zhost::preview {

// Not locked: the preview holds its own lock around every call.
class RepairRules {
 public:
  using Ticket = unsigned long;
  enum class After { nothing, restart, fail };

  // The dev server failed to start. A ticket when the agent is to be asked now; the repair is
  // then under way, and no other is tried until `reset`.
  std::optional<Ticket> failed();
  // The agent did not take the task: nothing is under way, and the failure stands.
  void refused(Ticket ticket);
  // The repair task ended: the server starts again, or, when the user stopped the task, the
  // failure stands. Nothing for a repair no longer waited for.
  After ended(Ticket ticket, bool stopped);
  // The user started, restarted or stopped the server, or another project opened: a repair
  // under way is no longer waited for, and the next failure may be repaired again.
  void reset();

  bool repairing() const { return active_.has_value(); }

 private:
  bool armed_ = true;
  std::optional<Ticket> active_;
  Ticket last_ = 0;
};

struct RepairTask {
  std::string text;    // what the chat shows and the agent reads
  std::string quoted;  // the end of the server's log, quoted after the text
};

// The task for a dev server started with `command` that ended with `code` while starting.
RepairTask repair_task(const std::string& command, int code, std::string_view log);

// The preview's line while the agent works on it.
std::string fixing_text(const std::string& command, int code);

// The end of a terminal log as plain text: escape sequences (colours, cursor moves) and other
// control characters dropped, then at most `lines` lines and `bytes` bytes from the end, never
// cutting a character.
std::string log_tail(std::string_view log, std::size_t lines = 40, std::size_t bytes = 4096);

}  // namespace zhost::preview
