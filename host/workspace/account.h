#pragma once
// The account of this build: a local user signed in without the maker's service, on the
// "none" tariff (local models only). Everything that needs the service — sign-in, publishing
// to the maker's zone, updates, web imports, cloud memory, reports, the forum — is answered
// with a clear refusal, never with silence or a pretended success.

#include <filesystem>
#include <string>
#include <vector>

#include "base/at_rest.h"
#include "base/module.h"
#include "base/worker.h"

namespace zhost {

struct LocalUser {
  std::string login;  // shown where the e-mail would be
  std::string name;   // first name for the greeting
};
LocalUser local_user();

// The folders outside projects that the user let the agent read without asking, as stored.
std::vector<std::string> outside_folders(const std::filesystem::path& file);

class AccountModule : public Module {
 public:
  AccountModule(Outbox& out, Worker& worker, Workspace& workspace, std::filesystem::path data,
                AtRest& at_rest)
      : out_(out),
        worker_(worker),
        workspace_(workspace),
        at_rest_(at_rest),
        profile_(data / "profile.txt"),
        memory_settings_(data / "memory.json"),
        outside_(data / "outside.json") {}
  Handlers handlers() override;
  // The profile the agent is given with each task: empty while memory is switched off.
  std::string profile_for_agent() const;

 private:
  void shell_ready();
  void chat_ready();
  void account_info();
  void account_action(const std::string& action);
  void memory(const json& request);
  json memory_settings() const;
  std::string profile() const;  // as stored, whether memory is on or not
  void outside_forget(const json& request);
  void send_outside();

  Outbox& out_;
  Worker& worker_;
  Workspace& workspace_;
  AtRest& at_rest_;
  std::filesystem::path profile_;          // what the agent knows of the user, sealed at rest
  std::filesystem::path memory_settings_;  // { enabled, noticeSeen }
  std::filesystem::path outside_;          // folders the agent reads without asking: [path, …]
};

}  // namespace zhost
