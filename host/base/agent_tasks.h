#pragma once
// A task that a part of the host hands to the agent by itself, such as the preview asking it to
// repair a dev server that failed to start. The agent runs it like a task the user typed: the
// text is stored and shown in the chat, and the agent works from exactly that text.

#include <functional>
#include <string>

#include "base/module.h"

namespace zhost {

struct HostTask {
  Project project;
  std::string text;
  // Output from outside the conversation (a server's log) that the text quotes: the project's
  // secrets are hidden in it, as in every tool output, before it is shown or stored.
  std::string quoted;
  // Called once when the task has ended, `stopped` when the user stopped it. Runs on the task's
  // thread with no lock of the agent held.
  std::function<void(bool stopped)> ended;
};

class AgentTasks {
 public:
  virtual ~AgentTasks() = default;
  // Starts the task in the conversation on screen when `project` is the current project, a
  // model is configured and no task of the project runs or waits; false (nothing started)
  // otherwise. May wait for the model server and the keychain: never on the input thread.
  virtual bool start_task(HostTask task) = 0;
};

}  // namespace zhost
