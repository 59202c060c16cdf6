#pragma once
// The host's preview: answers the window's `preview`, `shell.siteView`, `shell.serverWatch`,
// `shell.serverRestart` and `shell.serverStop` with `shell.preview`, `shell.previewIdle`,
// `shell.previewStatus`, `shell.previewReload`, `shell.serverInfo` and `shell.serverLog`. A plain
// site is served as soon as its project is current; a dev server starts when the window asks.
// A dev server that fails to start is handed to the agent to repair ("fixing") and started
// again when the agent is done. Whatever runs stops when the project changes and when the host
// ends.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "base/agent_tasks.h"
#include "base/module.h"
#include "preview/dev_repair.h"
#include "preview/disposer.h"
#include "preview/server_log.h"
#include "preview/site_session.h"

namespace zhost::preview {

class PreviewModule final : public Module {
 public:
  using CurrentProject = std::function<std::optional<Project>()>;

  // Without `agent` a failed start is only reported.
  PreviewModule(Outbox& out, CurrentProject current, SessionOptions options = {},
                AgentTasks* agent = nullptr);
  ~PreviewModule() override;

  Handlers handlers() override;
  void project_changed(const std::optional<Project>& project) override;
  // The site follows the agent: a site that appears is shown, and a plain site whose files
  // changed is reloaded in the window (`shell.previewReload`).
  void files_changed(const Project& project, const std::vector<std::string>& paths) override;
  void shutdown() override;

 private:
  // The window's messages, each under our lock with the project the workspace has open.
  void on_window_ready(const std::optional<Project>& current, const json& m);
  void on_preview(const std::optional<Project>& current, const json& m);
  void on_site_view(const std::optional<Project>& current, const json& m);
  void on_server_watch(const std::optional<Project>& current, const json& m);
  void on_server_restart(const std::optional<Project>& current, const json& m);
  void on_server_stop(const std::optional<Project>& current, const json& m);
  // All below with `mutex_` held.
  void follow(const std::optional<Project>& project);
  void report(bool quiet);
  void start(bool quiet, bool restarting);
  void stop_session();
  void stop_by_user();
  void announce(const SiteSession::State& state, bool quiet);
  void idle(const std::string& text, bool can);
  void status(const char* state, const std::string& text);

  void session_changed(unsigned long generation);
  void repair_ended(RepairRules::Ticket ticket, bool stopped);

  Outbox& out_;
  const CurrentProject current_;
  const SessionOptions options_;
  AgentTasks* const agent_;
  ServerLog log_;
  std::mutex mutex_;
  std::optional<Project> project_;  // the project whose site this module shows
  std::unique_ptr<SiteSession> session_;
  unsigned run_ = 0;              // the log's run of `session_`
  unsigned long generation_ = 0;  // of `session_`; events of older sessions are dropped
  bool quiet_ = false;            // the session started without the user asking
  bool restarting_ = false;
  bool stopped_ = false;  // the user stopped this project's server: it stays stopped
  RepairRules repair_;
  std::string fixing_text_;  // the line shown while the agent repairs
  std::unique_ptr<Disposer> disposer_ = std::make_unique<Disposer>();
};

std::unique_ptr<Module> make_preview_module(Outbox& out, const Workspace& workspace,
                                            AgentTasks* agent = nullptr);

}  // namespace zhost::preview
