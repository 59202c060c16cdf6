#pragma once
// Tokens of the connectors (outside services the agent can use): asked for in the window's
// protected field, never in the chat, and kept only in the system keychain as `connector.<id>`.
// The window learns no more than whether a token is stored.

#include "base/module.h"
#include "base/worker.h"

namespace zhost {

class ConnectorTokensModule : public Module {
 public:
  ConnectorTokensModule(Outbox& out, Worker& worker, NativeServices& native)
      : out_(out), worker_(worker), native_(native) {}
  bool handle(const json& message) override;

 private:
  void list(const json& checked);
  void act(const std::string& id, const std::string& action);
  void store(const std::string& id, const json& value);

  Outbox& out_;
  Worker& worker_;
  NativeServices& native_;
};

}  // namespace zhost
