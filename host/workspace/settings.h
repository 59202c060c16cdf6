#pragma once
// The agent settings the chat shows and the permission mode, kept in settings.json of the data
// folder, and the module that changes them from the chat's menus.

#include <filesystem>
#include <mutex>

#include "base/module.h"
#include "base/worker.h"

namespace zhost {

class Settings {
 public:
  explicit Settings(std::filesystem::path file);
  // The nine fields of the chat's `settings` message plus `permissionMode`.
  json all() const;
  // Only known fields with values of their kind are kept; failure when nothing was stored.
  Status update(const json& fields);

 private:
  std::filesystem::path file_;
  mutable std::mutex mutex_;
  json values_;
};

class SettingsModule : public Module {
 public:
  SettingsModule(Outbox& out, Worker& worker, Settings& settings)
      : out_(out), worker_(worker), settings_(settings) {}
  Handlers handlers() override;

 private:
  void announce();
  void change(const json& fields);

  Outbox& out_;
  Worker& worker_;
  Settings& settings_;
};

}  // namespace zhost
