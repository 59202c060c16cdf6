/*
 * Keeps one site session for the current project and tells the window about it. Window messages,
 * workspace notices and session callbacks all run under mutex_. project_ follows the workspace and
 * session_ is the running server. generation_ rises whenever a session is dropped, so late
 * callbacks from that session are ignored. A dev server that exits with a code is handed to the
 * agent through repair_, then restarted or shown as failed when the agent ends. After shutdown,
 * disposer_ is null and every entry point returns without acting.
 */
#include "preview/preview_module.h"

#include <algorithm>
#include <iterator>

#include "preview/site_kind.h"
#include "preview/static_site.h"

namespace zhost::preview {
namespace fs = std::filesystem;
namespace {

const char* const kNoProject = "Он появится, когда агент запустит проект.";
const char* const kNoSite =
    "В проекте пока нет сайта: ни index.html, ни скрипта dev в package.json.";
const char* const kNotStarted = "Нажмите «Запустить проект», чтобы увидеть сайт.";
const char* const kStopped = "Сервер остановлен.";
const char* const kFolderGone = "Папка проекта не найдена.";

// Two projects are the same when both are absent, or both present with the same root. The name is
// not compared, so a renamed project keeps its session.
bool same_project(const std::optional<Project>& a, const std::optional<Project>& b) {
  if (!a || !b) return !a && !b;
  return a->root == b->root;
}

}  // namespace

PreviewModule::PreviewModule(Outbox& out, CurrentProject current, SessionOptions options,
                             AgentTasks* agent)
    : out_(out),
      current_(std::move(current)),
      options_(std::move(options)),
      agent_(agent),
      log_(out) {}

PreviewModule::~PreviewModule() { shutdown(); }

Handlers PreviewModule::handlers() {
  using Step = void (PreviewModule::*)(const std::optional<Project>&, const json&);
  // Each window message type maps to a member step, and all of them share the wrapper below.
  const std::pair<const char*, Step> table[] = {
      {"shell.ready", &PreviewModule::on_window_ready},
      {"preview", &PreviewModule::on_preview},
      {"shell.siteView", &PreviewModule::on_site_view},
      {"shell.serverWatch", &PreviewModule::on_server_watch},
      {"shell.serverRestart", &PreviewModule::on_server_restart},
      {"shell.serverStop", &PreviewModule::on_server_stop},
  };
  Handlers handlers;
  for (auto [type, step] : table) {
    handlers.emplace_back(type, [this, step = step](const json& m) {
      // Asked before taking our lock, so the workspace's lock is never taken inside ours.
      const std::optional<Project> current = current_();
      std::lock_guard lock(mutex_);
      if (disposer_) (this->*step)(current, m);  // nothing after shutting down
    });
  }
  return handlers;
}

void PreviewModule::on_window_ready(const std::optional<Project>& current, const json&) {
  // A (re)loaded window shows no preview and watches no log: tell it where things stand.
  log_.watch(false);
  follow(current);
  report(true);
}

void PreviewModule::on_preview(const std::optional<Project>& current, const json&) {
  follow(current);
  // Asking for the preview lifts a stop the user made earlier.
  stopped_ = false;
  // The agent is still at work on the server: starting it now would only fail again.
  if (session_ && repair_.repairing()) return announce(session_->state(), false);
  repair_.reset();
  // A missing session counts as failed, so both cases lead to a start.
  const auto phase = session_ ? session_->state().phase : SiteSession::Phase::failed;
  if (phase == SiteSession::Phase::failed) {
    start(false, false);  // nothing runs, or it failed: this is the retry
  } else {
    announce(session_->state(), false);
  }
}

void PreviewModule::on_site_view(const std::optional<Project>& current, const json&) {
  follow(current);
  report(false);
}

void PreviewModule::on_server_watch(const std::optional<Project>&, const json& m) {
  const auto on = m.find("on");
  // Anything other than a boolean true, including a missing "on", stops the streaming.
  log_.watch(on != m.end() && on->is_boolean() && on->get<bool>());
}

// Unlike on_preview, a restart goes ahead even while the agent repairs, and the status reads
// "restarting".
void PreviewModule::on_server_restart(const std::optional<Project>& current, const json&) {
  follow(current);
  stopped_ = false;
  repair_.reset();
  stop_session();
  start(false, true);
}

void PreviewModule::on_server_stop(const std::optional<Project>& current, const json&) {
  follow(current);
  repair_.reset();
  stop_by_user();
}

void PreviewModule::project_changed(const std::optional<Project>& project) {
  std::lock_guard lock(mutex_);
  if (!disposer_) return;
  // Only a different folder is acted on here; a rename reaches project_ through follow() on the
  // next window message.
  if (same_project(project, project_)) return;
  follow(project);
  report(true);
}

void PreviewModule::files_changed(const Project& project, const std::vector<std::string>& paths) {
  std::lock_guard lock(mutex_);
  // Ignored after shutdown, for another project's folder, and while the user has stopped the
  // server.
  if (!disposer_ || !same_project(project, project_) || stopped_) return;
  if (!session_) {
    // What was missing may be there now; nothing else is said while the site is still missing.
    const auto kind = site_kind(project_->root);
    // report(true) may start a plain site quietly, or show the idle text of a dev site that has
    // not started.
    if (kind.ok() && kind.value() != SiteKind::none) report(true);
    return;
  }
  // A dev server watches its files itself; the plain site is reloaded for a file it serves.
  const auto state = session_->state();
  if (state.dev || state.phase != SiteSession::Phase::ready) return;
  json served = json::array();
  for (const std::string& path : paths) {
    // Paths are relative to the root; a leading "/" lets them resolve like request paths, so
    // "css/site.css" is checked as "/css/site.css".
    if (resolve_static(project_->root, "/" + path).kind == StaticTarget::Kind::file) {
      served.push_back(path);
    }
  }
  if (!served.empty()) out_.send({{"type", "shell.previewReload"}, {"paths", served}});
}

void PreviewModule::shutdown() {
  std::unique_ptr<Disposer> disposer;
  {
    std::lock_guard lock(mutex_);
    stop_session();
    disposer = std::move(disposer_);
  }
  disposer.reset();  // waits for every server to end; their events find no session
}

void PreviewModule::follow(const std::optional<Project>& project) {
  if (same_project(project, project_)) {
    if (project) project_ = project;  // a new name, same folder
    return;
  }
  // For a different project, or none, the server stops, and the user's stop and any repair do not
  // carry over.
  stop_session();
  project_ = project;
  stopped_ = false;
  repair_.reset();
}

void PreviewModule::report(bool quiet) {
  // Order matters here: a running session outranks the user's stop, and that stop outranks any
  // look at the folder.
  if (!project_) return idle(kNoProject, false);
  if (session_) return announce(session_->state(), quiet);
  if (stopped_) return idle(kStopped, true);
  std::error_code ec;
  // With an error code, is_directory does not throw; an unreadable root counts as gone.
  if (!fs::is_directory(project_->root, ec)) return idle(kFolderGone, false);
  const auto kind = site_kind(project_->root);
  if (!kind.ok()) return idle(kind.error(), false);
  switch (kind.value()) {
    case SiteKind::plain:
      return start(quiet, false);  // serving files costs nothing: show it at once
    case SiteKind::dev:
      return idle(kNotStarted, true);
    case SiteKind::none:
      return idle(kNoSite, false);
  }
}

void PreviewModule::start(bool quiet, bool restarting) {
  // start is reached without report's checks too, so they are repeated. Here a missing folder or a
  // bad package.json shows a failed status rather than an idle text.
  if (!project_) return idle(kNoProject, false);
  std::error_code ec;
  if (!fs::is_directory(project_->root, ec)) return status("failed", kFolderGone);
  const auto kind = site_kind(project_->root);
  if (!kind.ok()) return status("failed", kind.error());
  if (kind.value() == SiteKind::none) return idle(kNoSite, false);

  stop_session();
  quiet_ = quiet;
  restarting_ = restarting;
  // begin() gives a new run number, so output still arriving from the old session is dropped by
  // ServerLog::write.
  run_ = log_.begin(project_->root.string());
  if (kind.value() == SiteKind::plain) {
    session_ = SiteSession::plain(project_->root, log_, run_);
  } else {
    // The callback carries the generation current when the session was made. stop_session raises
    // generation_, so a replaced session's callback finds a mismatch and does nothing.
    const unsigned long generation = generation_;
    session_ = SiteSession::dev(project_->root, log_, run_, options_,
                                [this, generation] { session_changed(generation); });
  }
  announce(session_->state(), quiet);
}

void PreviewModule::stop_session() {
  if (!session_) return;
  ++generation_;
  if (disposer_) {
    // While the module runs, the session is handed to the disposer; after shutdown there is no
    // disposer and the session is destroyed here.
    disposer_->dispose(std::shared_ptr<SiteSession>(std::move(session_)));
  } else {
    session_.reset();
  }
}

void PreviewModule::stop_by_user() {
  if (session_) {
    const auto state = session_->state();
    stop_session();
    // The stop is written into the old run's log, and the server is shown as not running on its
    // last port.
    log_.write(run_, "\x1b[90mСервер остановлен\x1b[0m\n");
    log_.info(false, state.port, std::nullopt);
  }
  stopped_ = true;
  if (!project_) return idle(kNoProject, false);
  idle(kStopped, true);
}

void PreviewModule::announce(const SiteSession::State& state, bool quiet) {
  switch (state.phase) {
    case SiteSession::Phase::starting:
      log_.info(true, state.port, state.pid);
      // While the server starts, the status text is the dev command being run.
      return status(restarting_ ? "restarting" : "starting", options_.dev_command);
    case SiteSession::Phase::ready: {
      log_.info(true, state.port, state.pid);
      json m = {{"type", "shell.preview"}, {"url", state.url}, {"origin", state.origin}};
      if (quiet) m["quiet"] = true;
      return out_.send(m);
    }
    case SiteSession::Phase::failed:
      log_.info(state.running, state.port, state.pid);
      // While the agent repairs, a failure is shown as "fixing", with the text set in
      // session_changed.
      if (repair_.repairing()) return status("fixing", fixing_text_);
      return status("failed", state.failure);
  }
}

void PreviewModule::idle(const std::string& text, bool can) {
  json m = {{"type", "shell.previewIdle"}, {"text", text}, {"can", can}};
  if (project_) m["name"] = project_->name;
  out_.send(m);
}

void PreviewModule::status(const char* state, const std::string& text) {
  out_.send({{"type", "shell.previewStatus"}, {"state", state}, {"text", text}});
}

void PreviewModule::session_changed(unsigned long generation) {
  std::unique_lock lock(mutex_);
  if (generation != generation_ || !session_) return;
  const auto state = session_->state();
  std::optional<RepairRules::Ticket> ticket;
  // A repair is asked for only with an agent, a project, and a failure that has an exit code. When
  // repair_.failed() gives no ticket, the failure is announced as usual.
  if (agent_ && project_ && state.phase == SiteSession::Phase::failed && state.exit_code) {
    ticket = repair_.failed();
  }
  if (!ticket) return announce(state, quiet_);

  RepairTask task = repair_task(options_.dev_command, *state.exit_code, log_.text());
  fixing_text_ = fixing_text(options_.dev_command, *state.exit_code);
  HostTask handed{*project_, std::move(task.text), std::move(task.quoted),
                  [this, t = *ticket](bool stopped) { repair_ended(t, stopped); }};
  // The agent asks the model server and the workspace: never under our lock.
  lock.unlock();
  const bool started = agent_->start_task(std::move(handed));
  // While the lock was released, the session may have been replaced or the module shut down, hence
  // the checks below.
  lock.lock();
  // A task the agent would not start is returned to repair_ with its ticket.
  if (!started) repair_.refused(*ticket);
  // Unless the user moved on meanwhile: "fixing", or the failure when the agent cannot help.
  if (disposer_ && generation == generation_ && session_) announce(session_->state(), quiet_);
}

void PreviewModule::repair_ended(RepairRules::Ticket ticket, bool stopped) {
  std::lock_guard lock(mutex_);
  if (!disposer_) return;
  // repair_ decides from the ticket and whether the user stopped the agent. Restart starts the dev
  // server again as a restart; fail shows the current state.
  switch (repair_.ended(ticket, stopped)) {
    case RepairRules::After::nothing:
      return;
    case RepairRules::After::restart:
      return start(false, true);
    case RepairRules::After::fail:
      if (session_) announce(session_->state(), quiet_);
      return;
  }
}

std::unique_ptr<Module> make_preview_module(Outbox& out, const Workspace& workspace,
                                            AgentTasks* agent) {
  return std::make_unique<PreviewModule>(
      out, [&workspace] { return workspace.current_project(); }, SessionOptions{}, agent);
}

}  // namespace zhost::preview
