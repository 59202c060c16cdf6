#pragma once
// What the host's parts share: the line writer, the native services reached through `rpc`
// requests, the current project, and the interface every message-handling module implements.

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
  std::string id;              // stable id used in messages
  std::string name;            // shown name (the folder's name unless renamed)
  std::filesystem::path root;  // canonical folder
};

// The project the window works in.
class Workspace {
 public:
  virtual ~Workspace() = default;
  virtual std::optional<Project> current_project() const = 0;
};

// A part of the host that answers some of the window's messages.
class Module {
 public:
  virtual ~Module() = default;
  // Handles a message from the window; false when the type is not this module's.
  virtual bool handle(const json& message) = 0;
  // The current project changed (or there is none any more).
  virtual void project_changed(const std::optional<Project>&) {}
  // The host is ending: stop servers and child processes.
  virtual void shutdown() {}
};

}  // namespace zhost
