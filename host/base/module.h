#pragma once
// What the host's parts share: the line writer, the native services reached through `rpc`
// requests, the current project and conversation, and the interface every message-handling
// module implements.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace zhost {

using nlohmann::json;

// Failures are values with short texts, the same type as the application's own (the texts go
// to the window unchanged).
using zr::Done;
using zr::fail;
using zr::Result;
using zr::Status;

// Writes one message as one line on standard output. Safe from any thread; lines never
// interleave.
class Outbox {
 public:
  virtual ~Outbox() = default;
  virtual void send(const json& message) = 0;
};

// Native services of the application (keychain, reveal, open links, open with, Trash), asked
// with a `rpc` request and answered by the matching `rpcResult`. Blocks the calling thread until
// the reply arrives; never call it from the input loop's own thread.
class NativeServices {
 public:
  virtual ~NativeServices() = default;
  virtual Result<json> call(const std::string& method, const json& params) = 0;
};

struct Project {
  std::string id;              // stable id used in messages and storage (derived from the root)
  std::string name;            // shown name (the folder's name unless renamed)
  std::filesystem::path root;  // canonical folder
};

class ConversationStore;

// The project and conversation the window works in. Safe from any thread.
class Workspace {
 public:
  virtual ~Workspace() = default;
  // None after "new project" until the first task creates its folder.
  virtual std::optional<Project> current_project() const = 0;
  // The conversation on screen; never empty. A new tab has an id before it is stored (the
  // first appended entry stores it).
  virtual std::string current_conversation() const = 0;
  // The current project, or, when there is none, a new folder in ~/Zezodo named after the
  // first task, which becomes current together with the conversation on screen.
  virtual Result<Project> ensure_project(const std::string& first_task) = 0;
  virtual ConversationStore& conversations() = 0;
  // Tells the window that a conversation's title, entries or state (busy, waiting) changed
  // outside the window's own requests: tabs, side bar and sessions list are redrawn.
  virtual void conversation_touched(const std::string& project_id, const std::string& id) = 0;
  // The agent settings of the chat's `settings` message plus `permissionMode`.
  virtual json settings() const = 0;
  // What the user attached in the composer for the next task, each {id, kind, name} with
  // `path` (a file or folder), `text` (selected text or a link) or `info` (an element picked in
  // the preview). The list is emptied and the chat's chips go away.
  virtual json take_attachments() = 0;
  // Saves a version of the project in its history ("agent" after a task, "user", "restore").
  // Runs in the background; failures are logged.
  virtual void save_version(const std::string& project_id, const std::string& caption,
                            const std::string& author) = 0;
};

// Runs on the input thread: anything that may block moves to a thread of the module's own.
using Handler = std::function<void(const json&)>;
using Handlers = std::vector<std::pair<std::string, Handler>>;

// A part of the host that answers some of the window's messages.
class Module {
 public:
  virtual ~Module() = default;
  // The window's message types this module answers, each with its handler; asked once, when the
  // router takes the module. `shell.ready` and the chat's `ready` may be answered by every
  // module, each adding what it owns; any other type belongs to one module only.
  virtual Handlers handlers() = 0;
  // Runs this module's handler for the message's type; false when it has none.
  bool handle(const json& message);
  // The current project changed (or there is none any more).
  virtual void project_changed(const std::optional<Project>&) {}
  // A step of the agent changed files of a project: `paths` project-relative, or empty after a
  // command, which may have changed anything. Called on the task's thread.
  virtual void files_changed(const Project& /*project*/,
                             const std::vector<std::string>& /*paths*/) {}
  // The state this module knows of a conversation: `busy` and `waiting` (shown in the side
  // bar), and `plan`, `subtaskStatus`, `live` of a turn running in it. Merged into the
  // `restore` sent when the conversation is opened.
  virtual json conversation_state(const std::string& /*project_id*/, const std::string& /*sid*/) {
    return json::object();
  }
  // The host is ending: stop servers and child processes.
  virtual void shutdown() {}
};

}  // namespace zhost
