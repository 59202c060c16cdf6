#pragma once
// The version history panel: versions of the current project with authors and change counts,
// their files and diffs, the review of a task's changes from the chat (`review`, `openDiff`),
// saving with a caption, restoring as a new version, and where the history is kept — on this
// computer, or also sent to the user's own repository with a token from the keychain. The maker's
// server needs the service and is refused.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "base/module.h"
#include "base/worker.h"
#include "workspace/version_history.h"

namespace zhost {

// The version an agent's task saved: the first the agent saved at or after the time of the
// task's answer (`answered_at`, ISO), or the agent's latest when that time is empty. Times are
// to the second, so two tasks that end within one second are told apart by `task`, the task's
// text, which is the caption of its version.
std::optional<Version> task_version(const std::vector<Version>& newest_first,
                                    const std::string& answered_at, const std::string& task = {});

class HistoryModule : public Module {
 public:
  using ProjectById = std::function<std::optional<Project>(const std::string& id)>;

  HistoryModule(Outbox& out, Worker& worker, Workspace& workspace, NativeServices& native,
                std::filesystem::path folder, ProjectById project_by_id);
  Handlers handlers() override;

  // Saves a version of a project (the agent's tasks, the user's button), then sends it on when
  // the history goes to a repository. Runs on the history's own worker.
  void save_version(const std::string& project_id, const std::string& caption,
                    const std::string& author);
  // Deletes a project's history from this computer (the project is being deleted).
  void forget_project(const std::string& project_id);
  // The user's own repository the history goes to, or empty.
  std::string remote_url(const std::string& project_id) const;

 private:
  struct Place {
    std::string storage = "local";  // "local" or "own"
    std::string url;
    bool token_saved = false;
    json remote;  // last transfer: state, text, at
  };

  VersionHistory* history_of(const Project& project, std::string& error);
  Place place_of(const std::string& project_id) const;
  Status store_place(const std::string& project_id, const Place& place) const;

  void send_state(const std::string& note = {}, bool pushing = false);
  void save(const Project& project, const std::string& caption, const std::string& author,
            const std::string& note);
  void files(const std::string& sha);
  void diff(const std::string& sha, const std::string& file);
  // The changes of an agent's task: the version saved after the answer of `ts` (the latest
  // when empty) against the one before, each file with its diff; `focus` the file to show first.
  void review(const std::string& ts, const std::string& focus, const std::string& task_text);
  void restore(const std::string& sha);
  void storage(const std::string& storage, const std::string& url, const std::string& token);
  void push(const Project& project);
  void error(const std::string& text);

  Outbox& out_;
  Worker& worker_;
  Workspace& workspace_;
  NativeServices& native_;
  std::filesystem::path folder_;
  ProjectById project_by_id_;
  std::map<std::string, std::unique_ptr<VersionHistory>>
      open_;  // by project id, worker thread only
};

}  // namespace zhost
