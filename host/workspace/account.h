#pragma once
// The account of this build: a local user signed in without the maker's service, on the
// "none" tariff (local models only). Everything that needs the service — sign-in, publishing
// to the maker's zone, updates, web imports, cloud memory, reports, the forum — is answered
// with a clear refusal, never with silence or a pretended success.

#include <filesystem>

#include "base/module.h"
#include "base/worker.h"

namespace zhost {

struct LocalUser {
  std::string login;  // shown where the e-mail would be
  std::string name;   // first name for the greeting
};
LocalUser local_user();

class AccountModule : public Module {
 public:
  AccountModule(Outbox& out, Worker& worker, Workspace& workspace, std::filesystem::path data)
      : out_(out), worker_(worker), workspace_(workspace), profile_(data / "profile.txt") {}
  bool handle(const json& message) override;

 private:
  void shell_ready();
  void chat_ready();
  void account_info();
  void account_action(const std::string& action);
  void memory(const json& request);

  Outbox& out_;
  Worker& worker_;
  Workspace& workspace_;
  std::filesystem::path profile_;
};

}  // namespace zhost
