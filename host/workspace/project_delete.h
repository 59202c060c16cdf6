#pragma once
// Deleting a project: the plan of what goes (folder to the Trash through the application;
// conversations, keychain copies of its keys and its version history from this computer), then
// the deletion itself once the user has typed the project's name.

#include "base/module.h"
#include "base/worker.h"

namespace zhost {

class HistoryModule;
class RememberedKeys;
class WorkspaceModule;

class ProjectDeleteModule : public Module {
 public:
  ProjectDeleteModule(Outbox& out, Worker& worker, WorkspaceModule& workspace,
                      NativeServices& native, RememberedKeys& keys, HistoryModule& history)
      : out_(out),
        worker_(worker),
        workspace_(workspace),
        native_(native),
        keys_(keys),
        history_(history) {}
  Handlers handlers() override;

 private:
  void plan(const std::string& path);
  void remove(const std::string& path, const std::string& confirm);

  Outbox& out_;
  Worker& worker_;
  WorkspaceModule& workspace_;
  NativeServices& native_;
  RememberedKeys& keys_;
  HistoryModule& history_;
};

}  // namespace zhost
