#pragma once
// The Keys tab: a project's .env and .env.local listed with masked values, revealed one at a
// time on request, set, deleted and restored, with a copy of each value in the system keychain
// (reached through the application's services). Values are never logged, never sent in a list
// and never enter version history.

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/module.h"
#include "base/worker.h"

namespace zhost {

// Names (never values) of the keys that have a copy in the keychain, per project, kept in
// keys/<project id>.json of the data folder. Safe from any thread.
class RememberedKeys {
 public:
  explicit RememberedKeys(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::vector<std::string> names(const std::string& project_id) const;
  Status add(const std::string& project_id, const std::string& name);
  Status remove(const std::string& project_id, const std::string& name);
  void forget_project(const std::string& project_id);
  // The keychain account of a project's key.
  static std::string keychain_key(const std::string& project_id, const std::string& name);

 private:
  Status store(const std::string& project_id, const std::vector<std::string>& names);
  std::filesystem::path folder_;
  mutable std::mutex mutex_;
};

class KeysModule : public Module {
 public:
  KeysModule(Outbox& out, Worker& worker, Workspace& workspace, NativeServices& native,
             RememberedKeys& remembered);
  ~KeysModule() override;
  Handlers handlers() override;
  void project_changed(const std::optional<Project>& project) override;
  void shutdown() override;

  // The `shell.env` message for a project (none: the empty view).
  json snapshot(const std::optional<Project>& project) const;

 private:
  void send_env();
  void reveal(const std::string& name);
  void set(const std::string& name, const json& value, const std::string& file);
  void remove(const std::string& name);
  void restore(const std::string& name);
  void ignore();
  void watch(bool on);
  void poll();
  void error(const std::string& text);

  Outbox& out_;
  Worker& worker_;
  Workspace& workspace_;
  NativeServices& native_;
  RememberedKeys& remembered_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool watching_ = false;
  bool stopping_ = false;
  std::string shown_;  // the disk's signature when the tab was last sent
  std::thread poller_;
};

}  // namespace zhost
