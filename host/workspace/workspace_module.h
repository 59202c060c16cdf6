#pragma once
// Projects, conversations and tabs: the side bar's lists, the chat's tabs, sessions list and
// restore, and the `Workspace` that the other parts of the host read.

#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

#include "base/module.h"
#include "base/worker.h"
#include "workspace/conversations.h"
#include "workspace/projects.h"
#include "workspace/settings.h"

namespace zhost {

class WorkspaceModule : public Module, public Workspace {
 public:
  using VersionSaver = std::function<void(const std::string& project_id, const std::string& caption,
                                          const std::string& author)>;

  WorkspaceModule(Outbox& out, Worker& worker, const std::filesystem::path& data,
                  Settings& settings, AtRest& at_rest);

  // Every module of the host: told of project changes and asked for conversation states.
  void attach(std::vector<Module*> modules);
  void set_version_saver(VersionSaver saver) { saver_ = std::move(saver); }
  void set_attachments(std::function<json()> take) { take_attachments_ = std::move(take); }
  // Tells the modules which project is current at start.
  void start();
  // A listed project by its folder path, or by its id.
  std::optional<Project> find_project(const std::string& path) const;
  std::optional<Project> project_by_id(const std::string& id) const;
  // The project was deleted: it leaves the list and, when current, the window.
  void forget_project(const std::filesystem::path& root);

  Handlers handlers() override;

  std::optional<Project> current_project() const override;
  std::string current_conversation() const override;
  Result<Project> ensure_project(const std::string& first_task) override;
  ConversationStore& conversations() override { return store_; }
  void conversation_touched(const std::string& project_id, const std::string& id) override;
  json settings() const override { return settings_.all(); }
  void save_version(const std::string& project_id, const std::string& caption,
                    const std::string& author) override;
  json take_attachments() override {
    return take_attachments_ ? take_attachments_() : json::array();
  }

 private:
  struct View {  // what the window shows, read under the lock
    std::optional<Project> project;
    Tabs tabs;
  };
  View view();
  // Under the lock: the active tab, a new conversation when there is none.
  std::string active_locked();
  void save_locked();

  void new_tab();
  void switch_tab(const std::string& id);
  void close_tab(const std::string& id);
  void rename(std::string id, const std::string& title);
  void delete_conversation(const std::string& id);
  void open_session(const std::string& id, const std::string& path);
  void new_project();
  void open_project(const std::string& path);
  void remove_project(const std::string& path);
  void rename_project(const std::string& path, const std::string& name);
  void list_sessions(const std::string& path);
  void fork(const std::string& ts);

  // Tells the user when the current project's folder has gone (moved or deleted outside).
  void warn_if_missing();
  void send_projects();
  void send_sessions();
  void send_tabs();
  void send_workspace();
  void send_chat_sessions();
  void show_active();
  // After the current project changed: modules told, every list redrawn; `show` also
  // replaces the conversation on screen.
  void project_switched(bool show);

  static std::string shown_title(const std::string& title);  // "Новая беседа" when untitled
  json conversation_record(const std::string& project_id, const ConversationInfo& info);
  json state_of(const std::string& project_id, const std::string& sid);

  Outbox& out_;
  Worker& worker_;
  Settings& settings_;
  ConversationStore store_;
  mutable std::mutex mutex_;
  ProjectList list_;
  std::vector<Module*> modules_;
  VersionSaver saver_;
  std::function<json()> take_attachments_;
};

}  // namespace zhost
