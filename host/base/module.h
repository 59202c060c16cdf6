#pragma once
// What the host's parts share: the line writer, the native services reached through `rpc`
// requests, the current project and conversation, and the interface every message-handling
// module implements.

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace zhost {

using nlohmann::json;

// A value or a failure text (the texts go to the window unchanged).
template <class T>
struct Outcome {
  std::optional<T> value;
  std::string error;
  bool ok() const { return value.has_value(); }
  static Outcome success(T v) { return {std::move(v), {}}; }
  static Outcome failure(std::string text) { return {std::nullopt, std::move(text)}; }
};

// The value of operations that succeed with nothing.
struct Done {};
using Status = Outcome<Done>;
inline Status done() { return Status::success(Done{}); }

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
  virtual Outcome<json> call(const std::string& method, const json& params) = 0;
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
  virtual std::optional<Project> current_project() const = 0;
  // The conversation on screen in the current project; a new tab has an id before it is stored
  // (the first appended entry stores it). Empty when there is no current project.
  virtual std::string current_conversation() const = 0;
  virtual ConversationStore& conversations() = 0;
  // Tells the window that a conversation's title or entries changed outside the window's own
  // requests (tabs, sessions list and title are redrawn).
  virtual void conversation_touched(const std::string& project_id, const std::string& id) = 0;
};

// A part of the host that answers some of the window's messages.
class Module {
 public:
  virtual ~Module() = default;
  // Handles a message from the window; false when the type is not this module's. Called on the
  // input thread: anything that may block must move to a thread of the module's own.
  virtual bool handle(const json& message) = 0;
  // The current project changed (or there is none any more).
  virtual void project_changed(const std::optional<Project>&) {}
  // Fields this module adds to the `restore` of a conversation being opened, such as `busy`,
  // `plan`, `subtaskStatus` and `live` of a turn that is running in it.
  virtual json restore_fields(const std::string& /*project_id*/, const std::string& /*sid*/) {
    return json::object();
  }
  // The host is ending: stop servers and child processes.
  virtual void shutdown() {}
};

}  // namespace zhost
