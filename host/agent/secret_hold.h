#pragma once
// A chat message that carries a key or a password is held back before the agent, the stored
// conversation or the model sees it: the window asks the user to save the key to the project's
// Keys tab (the message then goes with the key's name in its place), to send the message without
// it, or to take the message back into the composer. The held message lives in memory only.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/module.h"
#include "base/worker.h"
#include "workspace/secret_scan.h"

namespace zhost::agent {

class SecretHoldModule : public Module {
 public:
  // `save_key` stores one key of a project (its .env and the keychain); `deliver` hands a clean
  // `send` message on to the agent (which passes it through `holds` again: nothing is left).
  using SaveKey =
      std::function<Status(const Project&, const std::string& name, const std::string& value)>;
  using Deliver = std::function<void(const json& send)>;

  SecretHoldModule(Outbox& out, Worker& worker, Workspace& workspace, SaveKey save_key,
                   Deliver deliver);
  Handlers handlers() override;
  // The agent asks this of every chat message: true when it holds a key and is now kept here
  // until the user decides.
  bool holds(const json& send);

 private:
  struct Held {
    json message;
    std::vector<FoundSecret> found;
    unsigned serial = 0;  // tells a message from the one that replaced it
  };
  void hold(const json& message, std::vector<FoundSecret> found);
  void save(const json& names);
  void strip();
  void cancel();
  // The held message, taken out: any, or only the one with `serial`.
  std::optional<Held> take(std::optional<unsigned> serial = std::nullopt);
  void release(Held held, const std::vector<std::string>& replacements);
  void error(const std::string& text);

  Outbox& out_;
  Worker& worker_;
  Workspace& workspace_;
  SaveKey save_key_;
  Deliver deliver_;
  std::mutex mutex_;
  std::optional<Held> held_;
  unsigned serial_ = 0;
};

}  // namespace zhost::agent
