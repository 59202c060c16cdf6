// What the window is sent: the side bar's lists, the chat's tabs and sessions list, and the
// conversation on screen. On the worker.
#include <filesystem>

#include "base/notice.h"
#include "base/paths.h"
#include "workspace/confine.h"
#include "workspace/files.h"
#include "workspace/workspace_module.h"

namespace zhost {

namespace fs = std::filesystem;

namespace {

// The same cap is passed to count_files by both the project-sessions message and the sessions
// message, so the two lists report counts on one scale.
constexpr std::size_t kFileCountCap = 5000;

// "~/…" for paths in the home folder.
std::string tilde(const fs::path& path) {
  // A path under the home folder becomes home-relative: with home "/home/u", "/home/u/src/app"
  // gives "~/src/app", and the home folder itself gives "." from lexically_relative, shown as "~".
  // With no known home, or a path outside it, the full path is returned.
  fs::path home = home_dir();
  if (!home.empty() && is_inside(path, home)) {
    fs::path rest = path.lexically_relative(home);
    return rest == "." ? "~" : "~/" + rest.string();
  }
  return path.string();
}

}  // namespace

std::string WorkspaceModule::shown_title(const std::string& title) {
  return title.empty() ? "Новая беседа" : title;
}

// The lock is held only for the lookup. The store and the other modules are asked afterwards, so
// they never run under this module's mutex. An unknown path still gets an answer: an empty item
// list and no files key.
void WorkspaceModule::list_sessions(const std::string& path) {
  std::optional<Project> project;
  {
    std::lock_guard lock(mutex_);
    project = list_.find(path);
  }
  json items = json::array();
  json message = {{"type", "shell.projectSessions"}, {"path", path}};
  if (project) {
    for (const auto& info : store_.list(project->id))
      items.push_back(conversation_record(project->id, info));
    std::error_code ec;
    // The error_code overload makes a missing or unreadable folder count as "not a folder" rather
    // than throw. The files key is then simply left out.
    if (fs::is_directory(project->root, ec))
      message["files"] = count_files(project->root, kFileCountCap);
  }
  message["items"] = items;
  out_.send(message);
}

// Each other module's conversation_state is merged into one object. A part that is not an object
// is skipped. On a key that two modules both report, the later module in modules_ wins, because
// update overwrites.
json WorkspaceModule::state_of(const std::string& project_id, const std::string& sid) {
  json state = json::object();
  for (Module* m : modules_) {
    if (m == this) continue;
    json part = m->conversation_state(project_id, sid);
    if (part.is_object()) state.update(part);
  }
  return state;
}

json WorkspaceModule::conversation_record(const std::string& project_id,
                                          const ConversationInfo& info) {
  // When no module reports busy or waiting for this conversation, both default to false.
  json state = state_of(project_id, info.id);
  return {{"id", info.id},
          {"title", info.title},
          {"updatedAt", info.updated_at},
          {"messages", info.messages},
          {"busy", state.value("busy", false)},
          {"waiting", state.value("waiting", false)}};
}

// Copies the names and paths under the lock, then sends outside it. current stays an empty string
// when there is no current project.
void WorkspaceModule::send_projects() {
  json items = json::array();
  std::string current;
  {
    std::lock_guard lock(mutex_);
    for (const auto& p : list_.projects())
      items.push_back({{"path", p.root.string()}, {"name", p.name}});
    if (auto project = list_.current()) current = project->root.string();
  }
  out_.send({{"type", "shell.projects"}, {"items", items}, {"current", current}});
}

void WorkspaceModule::send_sessions() {
  // One view() snapshot gives both the project and the active tab, so the list and its current
  // mark agree with each other.
  View v = view();
  json items = json::array();
  json message = {{"type", "shell.sessions"}};
  std::string current;
  if (v.project) {
    for (const auto& info : store_.list(v.project->id)) {
      items.push_back(conversation_record(v.project->id, info));
      if (info.id == v.tabs.active) current = info.id;  // a new, unsaved one is not listed
    }
    std::error_code ec;
    if (fs::is_directory(v.project->root, ec))
      message["files"] = count_files(v.project->root, kFileCountCap);
  }
  message["items"] = items;
  message["current"] = current;
  out_.send(message);
}

// A tab whose conversation is not in the store, or any tab when there is no project, is shown with
// the untitled title.
void WorkspaceModule::send_tabs() {
  View v = view();
  json items = json::array();
  for (const auto& id : v.tabs.items) {
    auto info = v.project ? store_.find(v.project->id, id) : std::nullopt;
    items.push_back({{"id", id}, {"title", shown_title(info ? info->title : "")}});
  }
  out_.send({{"type", "tabs"}, {"items", items}, {"active", v.tabs.active}});
}

// With no current project, path, name and short are all sent as empty strings, while the project
// list is still filled.
void WorkspaceModule::send_workspace() {
  json items = json::array();
  std::optional<Project> project;
  {
    std::lock_guard lock(mutex_);
    for (const auto& p : list_.projects())
      items.push_back({{"name", p.name}, {"path", p.root.string()}});
    project = list_.current();
  }
  out_.send({{"type", "workspace"},
             {"path", project ? project->root.string() : ""},
             {"name", project ? project->name : ""},
             {"short", project ? tilde(project->root) : ""},
             {"items", items}});
}

// Lighter than send_sessions: no busy or waiting state from the modules and no file count, and
// titles pass through shown_title.
void WorkspaceModule::send_chat_sessions() {
  View v = view();
  json items = json::array();
  if (v.project) {
    for (const auto& info : store_.list(v.project->id))
      items.push_back({{"id", info.id},
                       {"title", shown_title(info.title)},
                       {"updatedAt", info.updated_at},
                       {"messages", info.messages},
                       {"current", info.id == v.tabs.active}});
  }
  out_.send({{"type", "sessions"}, {"items", items}});
}

// A tab with no stored conversation is treated as new and gets the start screen. A stored one is
// restored with its entries and the live state the other modules hold for it.
void WorkspaceModule::show_active() {
  View v = view();
  const std::string& sid = v.tabs.active;
  auto info = v.project ? store_.find(v.project->id, sid) : std::nullopt;
  if (!info) {
    // A new conversation: the start screen, and the window follows this conversation's events.
    out_.send({{"type", "reset"}, {"keepKind", false}, {"sid", sid}});
    out_.send({{"type", "shell.view"}, {"sid", sid}});
    return;
  }
  // If reading the entries fails, the restore is still sent, with an empty entries array.
  auto entries = store_.entries(v.project->id, sid);
  json message = {{"type", "restore"},
                  {"sid", sid},
                  {"title", shown_title(info->title)},
                  {"kind", info->kind},
                  {"kindOpts", info->kind_opts},
                  {"busy", false}};
  // A long conversation is megabytes: moved into the message, not copied once more.
  message["entries"] = entries.ok() ? std::move(entries.value()) : json::array();
  // Only these six keys are copied from the modules' state. A reported busy replaces the false
  // default set above.
  json state = state_of(v.project->id, sid);
  for (const char* key : {"busy", "plan", "subtaskStatus", "live", "queue", "pending"})
    if (state.contains(key)) message[key] = state[key];
  out_.send(message);
}

void WorkspaceModule::warn_if_missing() {
  auto project = current_project();
  std::error_code ec;
  // A folder that exists but cannot be checked also counts as missing here, since the error_code
  // form returns false on failure.
  if (project && !fs::is_directory(project->root, ec))
    notice_error(out_, "Папки проекта больше нет: " + project->root.string() +
                           ". Верните её на место или уберите проект из списка.");
}

// Every other module hears of the project first, and only then are the lists built. Without show,
// the window is only pointed at the current conversation, so what it already shows stays. The
// missing-folder warning comes last, after all lists.
void WorkspaceModule::project_switched(bool show) {
  auto project = current_project();
  for (Module* m : modules_)
    if (m != this) m->project_changed(project);
  send_projects();
  send_workspace();
  if (show) show_active();
  else out_.send({{"type", "shell.view"}, {"sid", current_conversation()}});
  send_tabs();
  send_sessions();
  warn_if_missing();
}

}  // namespace zhost
