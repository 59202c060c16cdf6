/*
 * Coordinates projects, conversation tabs and stored conversations for the chat window and the
 * shell. Handlers only read the message fields and post work onto the worker; that work changes
 * the project list under mutex_, saves it, and sends projects, sessions, tabs or the active
 * conversation back through the outbox. Accessors such as current_project() and ensure_project()
 * may be called from other threads and take the same mutex. active_locked() makes sure the current
 * tab set has an active conversation, creating a fresh id when it has none. A project switch is
 * passed on to every attached module.
 */
#include "workspace/workspace_module.h"

#include <algorithm>

#include "base/fields.h"
#include "base/log.h"
#include "base/notice.h"
#include "base/paths.h"
#include "base/stored_damage.h"
#include "base/text.h"
#include "core/utf8.h"
#include "workspace/confine.h"

namespace zhost {

namespace fs = std::filesystem;

namespace {}  // namespace

WorkspaceModule::WorkspaceModule(Outbox& out, Worker& worker, const fs::path& data,
                                 Settings& settings, AtRest& at_rest)
    : out_(out),
      worker_(worker),
      settings_(settings),
      store_(data / "conversations", at_rest),
      list_(data / "workspace.json") {
  // Gives the loaded tab set an active conversation before any request arrives, creating a new id
  // when the stored set has none.
  active_locked();
}

// The modules that learn of project changes; they must be attached before start() is called.
void WorkspaceModule::attach(std::vector<Module*> modules) { modules_ = std::move(modules); }

void WorkspaceModule::start() {
  // Posted rather than run directly, so the modules hear of the current project in order with the
  // other worker tasks.
  worker_.post([this] {
    auto project = current_project();
    for (Module* m : modules_) m->project_changed(project);
  });
}

std::optional<Project> WorkspaceModule::find_project(const std::string& path) const {
  std::lock_guard lock(mutex_);
  // An empty path yields nothing without searching the list.
  return path.empty() ? std::nullopt : list_.find(path);
}

std::optional<Project> WorkspaceModule::project_by_id(const std::string& id) const {
  std::lock_guard lock(mutex_);
  for (const auto& p : list_.projects())
    if (p.id == id) return p;
  return std::nullopt;
}

void WorkspaceModule::forget_project(const fs::path& root) {
  // Posted so the removal runs in order with the window's requests; the project is then looked up
  // by its root's string form.
  worker_.post([this, root] { remove_project(root.string()); });
}

Handlers WorkspaceModule::handlers() {
  // Shared by the chat's and the shell's delete messages.
  Handler delete_session = [this](const json& m) {
    const std::string id = text_field(m, "id");
    worker_.post([this, id] { delete_conversation(id); });
  };
  return {
      {"shell.ready",
       [this](const json&) {
         worker_.post([this] {
           send_projects();
           send_sessions();
           warn_if_missing();
         });
       }},
      {"ready",
       [this](const json&) {
         worker_.post([this] {
           send_workspace();
           send_tabs();
           show_active();
           // Damaged files found so far, and any found later, show in the chat once it listens.
           on_damaged([this](const std::string& text) { notice_error(out_, text); });
         });
       }},
      {"newTab", [this](const json&) { worker_.post([this] { new_tab(); }); }},
      {"switchTab",
       [this](const json& m) {
         const std::string id = text_field(m, "id");
         worker_.post([this, id] { switch_tab(id); });
       }},
      {"closeTab",
       [this](const json& m) {
         const std::string id = text_field(m, "id");
         worker_.post([this, id] { close_tab(id); });
       }},
      {"rename",
       [this](const json& m) {
         // The empty id tells rename() to use the active conversation.
         worker_.post([this, title = text_field(m, "title")] { rename("", title); });
       }},
      {"shell.renameSession",
       [this](const json& m) {
         const std::string id = text_field(m, "id");
         worker_.post([this, id, title = text_field(m, "title")] { rename(id, title); });
       }},
      {"deleteSession", delete_session},
      {"shell.deleteSession", delete_session},
      {"openSession",
       [this](const json& m) {
         const std::string id = text_field(m, "id");
         // The empty path keeps the current project.
         worker_.post([this, id] { open_session(id, ""); });
       }},
      {"shell.openSession",
       [this](const json& m) {
         const std::string id = text_field(m, "id");
         worker_.post([this, id, path = text_field(m, "path")] { open_session(id, path); });
       }},
      {"fork",
       [this](const json& m) { worker_.post([this, ts = text_field(m, "ts")] { fork(ts); }); }},
      {"history", [this](const json&) { worker_.post([this] { send_chat_sessions(); }); }},
      {"shell.newProject", [this](const json&) { worker_.post([this] { new_project(); }); }},
      {"shell.openProject",
       [this](const json& m) {
         worker_.post([this, path = text_field(m, "path")] { open_project(path); });
       }},
      {"shell.removeProject",
       [this](const json& m) {
         worker_.post([this, path = text_field(m, "path")] { remove_project(path); });
       }},
      {"shell.renameProject",
       [this](const json& m) {
         worker_.post([this, path = text_field(m, "path"), name = text_field(m, "name")] {
           rename_project(path, name);
         });
       }},
      {"shell.listSessions",
       [this](const json& m) {
         worker_.post([this, path = text_field(m, "path")] { list_sessions(path); });
       }},
  };
}

// Workspace, from any thread.

std::optional<Project> WorkspaceModule::current_project() const {
  std::lock_guard lock(mutex_);
  return list_.current();
}

std::string WorkspaceModule::current_conversation() const {
  std::lock_guard lock(mutex_);
  return list_.active();
}

Result<Project> WorkspaceModule::ensure_project(const std::string& first_task) {
  Project project;
  {
    std::lock_guard lock(mutex_);
    // When a project is already current, nothing is created and it is returned as is.
    if (auto current = list_.current()) return *current;
    std::error_code ec;
    fs::path parent = projects_dir();
    fs::create_directories(parent, ec);
    // The projects folder must lie inside the home folder; when creating it failed, the error text
    // carries that failure instead.
    auto home_parent = inside_home(parent);
    if (!home_parent) {
      return fail("папка проектов " + parent.string() +
                  " недоступна: " + (ec ? ec.message() : "вне домашней папки"));
    }
    const std::string base = folder_name_for(first_task);
    fs::path folder;
    for (int n = 1; n < 1000 && folder.empty(); ++n) {
      fs::path candidate = *home_parent / (n == 1 ? base : base + " " + std::to_string(n));
      if (fs::create_directory(candidate, ec)) folder = candidate;
      else if (ec) return fail("папка проекта не создана: " + ec.message());
    }
    if (folder.empty()) return fail("папка проекта не создана: имя занято");
    // The conversation on screen moves into the new project with its id.
    std::string sid = active_locked();
    list_.tabs().items.clear();
    list_.tabs().active.clear();
    // The resolved path becomes the project's root, so later lookups by path compare against this
    // form.
    fs::path root = fs::canonical(folder, ec);
    if (ec) return fail("папка проекта недоступна: " + ec.message());
    project = list_.open(root);
    list_.open_tab(sid);
    active_locked();
    save_locked();
  }
  // Posted after the lock is released; the switch is announced on the worker.
  worker_.post([this] { project_switched(false); });
  return project;
}

void WorkspaceModule::conversation_touched(const std::string& project_id, const std::string& id) {
  worker_.post([this, project_id, id] {
    View v = view();
    // For a conversation of a project that is not on screen, only that project's session list is
    // sent, and only when the project is still in the list.
    if (!v.project || v.project->id != project_id) {
      std::string path;
      {
        std::lock_guard lock(mutex_);
        for (const auto& p : list_.projects())
          if (p.id == project_id) path = p.root.string();
      }
      if (!path.empty()) list_sessions(path);
      return;
    }
    send_sessions();
    send_tabs();
    // The title is sent only for the conversation on screen.
    if (v.tabs.active == id) {
      auto info = store_.find(project_id, id);
      out_.send({{"type", "title"}, {"sid", id}, {"text", shown_title(info ? info->title : "")}});
    }
  });
}

void WorkspaceModule::save_version(const std::string& project_id, const std::string& caption,
                                   const std::string& author) {
  // Without a saver the request is only logged.
  if (saver_) saver_(project_id, caption, author);
  else log_line("история: сохранение версии недоступно");
}

// State under the lock.

WorkspaceModule::View WorkspaceModule::view() {
  std::lock_guard lock(mutex_);
  // Also gives the tab set an active conversation before copying, so callers always get one.
  active_locked();
  return {list_.current(), list_.tabs()};
}

// Callers hold mutex_. With no tabs a new id is added and made active; with tabs but none active,
// the first one becomes active.
std::string WorkspaceModule::active_locked() {
  Tabs& tabs = list_.tabs();
  if (tabs.active.empty()) {
    if (tabs.items.empty()) tabs.items.push_back(ConversationStore::new_id());
    tabs.active = tabs.items.front();
  }
  return tabs.active;
}

void WorkspaceModule::save_locked() {
  // A failed save is reported to the chat, but the change stays in memory.
  Status saved = list_.save();
  if (!saved.ok()) notice_error(out_, "Список проектов не сохранился: " + saved.error());
}

// Requests of the window, on the worker.

void WorkspaceModule::new_tab() {
  {
    std::lock_guard lock(mutex_);
    auto project = list_.current();
    std::string active = active_locked();
    // Whether the active conversation has been stored yet; without a project it counts as not
    // stored, so no new tab is added.
    bool stored = project && store_.find(project->id, active);
    // An untouched new conversation is reused rather than piling up empty tabs.
    if (stored) list_.open_tab(ConversationStore::new_id());
    save_locked();
  }
  show_active();
  send_tabs();
  send_sessions();
}

void WorkspaceModule::switch_tab(const std::string& id) {
  {
    std::lock_guard lock(mutex_);
    auto& items = list_.tabs().items;
    // An id that is not among the tabs is ignored without a notice.
    if (std::find(items.begin(), items.end(), id) == items.end()) return;
    list_.tabs().active = id;
    save_locked();
  }
  show_active();
  send_tabs();
  send_sessions();
}

void WorkspaceModule::close_tab(const std::string& id) {
  bool was_active;
  {
    std::lock_guard lock(mutex_);
    // Read before closing, because closing the tab can change which one is active.
    was_active = list_.tabs().active == id;
    // close_tab() refuses an id that is not a tab, and then nothing is saved or sent.
    if (!list_.close_tab(id)) return;
    active_locked();
    save_locked();
  }
  if (was_active) show_active();
  send_tabs();
  send_sessions();
}

void WorkspaceModule::rename(std::string id, const std::string& title) {
  View v = view();
  if (id.empty()) id = v.tabs.active;
  // Without a project the rename fails with a notice, yet the title, tabs and sessions are still
  // sent.
  Status renamed = v.project ? store_.rename(v.project->id, id, title)
                             : fail("название сохранится, когда появится проект");
  if (!renamed.ok()) notice_error(out_, "Беседа не переименована: " + renamed.error());
  auto info = v.project ? store_.find(v.project->id, id) : std::nullopt;
  if (id == v.tabs.active)
    out_.send({{"type", "title"}, {"sid", id}, {"text", shown_title(info ? info->title : "")}});
  send_tabs();
  send_sessions();
}

void WorkspaceModule::delete_conversation(const std::string& id) {
  View v = view();
  // A conversation that was never stored is only dropped from the tabs; a failed removal stops
  // before the tabs change.
  if (v.project && store_.find(v.project->id, id)) {
    Status removed = store_.remove(v.project->id, id);
    if (!removed.ok()) {
      notice_error(out_, "Беседа не удалена: " + removed.error());
      return;
    }
  }
  {
    std::lock_guard lock(mutex_);
    list_.forget_conversation(id);
    active_locked();
    save_locked();
  }
  // v was taken before the deletion, so this checks whether the deleted conversation was the one
  // on screen.
  if (v.tabs.active == id) show_active();
  send_tabs();
  send_sessions();
}

void WorkspaceModule::open_session(const std::string& id, const std::string& path) {
  bool switched = false;
  {
    std::lock_guard lock(mutex_);
    auto project = list_.current();
    // A path equal to the current project's root is not treated as a switch.
    if (!path.empty() && (!project || project->root != fs::path(path))) {
      project = list_.find(path);
      if (!project) {
        notice_error(out_, "Проекта " + path + " нет в списке");
        return;
      }
      switched = true;
    }
    // The target project's tabs are checked even when that project is not yet current.
    const auto& items = project ? list_.tabs_of(project->id).items : list_.tabs().items;
    bool known = std::find(items.begin(), items.end(), id) != items.end() ||
                 (project && store_.find(project->id, id));
    if (!known) {
      notice_error(out_, "Беседа не найдена");
      return;
    }
    // The project becomes current only after the conversation was found in it.
    if (switched) list_.open(project->root);
    list_.open_tab(id);
    save_locked();
  }
  if (switched) {
    project_switched(true);
    return;
  }
  show_active();
  send_tabs();
  send_sessions();
}

void WorkspaceModule::new_project() {
  {
    std::lock_guard lock(mutex_);
    // With no project current, the tabs that follow belong to the project-less state.
    list_.clear_current();
    // The project-less state holds only new conversations: its active one is reused.
    active_locked();
    save_locked();
  }
  project_switched(true);
}

void WorkspaceModule::open_project(const std::string& path) {
  // Relative or empty paths are refused before the filesystem is touched.
  if (path.empty() || !fs::path(path).is_absolute()) {
    notice_error(out_, "Папку не открыть: нужен полный путь к папке");
    return;
  }
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    notice_error(out_, "Папку не открыть: её больше нет — " + path);
    return;
  }
  // Resolves the path and refuses one outside the home folder; the error text goes into the
  // notice.
  auto root = existing_inside_home(path);
  if (!root) {
    notice_error(out_, "Папку не открыть: " + root.error());
    return;
  }
  {
    std::lock_guard lock(mutex_);
    list_.open(root.value());
    Tabs& tabs = list_.tabs();
    auto project = list_.current();
    // The active tab is reused when its conversation has not been stored yet; otherwise a fresh
    // conversation is opened.
    bool reusable = !tabs.active.empty() && !store_.find(project->id, tabs.active);
    if (!reusable) list_.open_tab(ConversationStore::new_id());
    active_locked();
    save_locked();
  }
  project_switched(true);
}

void WorkspaceModule::remove_project(const std::string& path) {
  bool was_current;
  {
    std::lock_guard lock(mutex_);
    auto project = list_.find(path);
    if (!project) return;
    // Removing the current project is announced as a switch to every module; removing another one
    // only resends the project list.
    was_current = list_.remove(project->root);
    active_locked();
    save_locked();
  }
  if (was_current) project_switched(true);
  else send_projects();
}

// A name is one line of at most 80 characters; the window trims it, the host keeps it sane.
void WorkspaceModule::rename_project(const std::string& path, const std::string& name) {
  // "  My\tapp\n" is trimmed to "My\tapp", its tab becomes a space giving "My app", and the result
  // is cut to 80 characters; a name that ends up empty is ignored.
  std::string shown = trim(name);
  for (char& c : shown) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  shown = zr::utf8_cut_chars(shown, 80);
  if (shown.empty()) return;
  {
    std::lock_guard lock(mutex_);
    auto project = list_.find(path);
    // An unknown project or a rename the list refuses ends here without saving or sending
    // anything.
    if (!project || !list_.rename(project->root, shown)) return;
    save_locked();
  }
  send_projects();
}

void WorkspaceModule::fork(const std::string& ts) {
  View v = view();
  const std::string& from = v.tabs.active;
  auto info = v.project ? store_.find(v.project->id, from) : std::nullopt;
  // Without a project or a stored conversation there are no entries, found stays false and the
  // notice below is shown.
  auto entries = info ? store_.entries(v.project->id, from) : fail("");
  json kept = json::array();
  bool found = false;
  if (entries.ok()) {
    // Entries are copied up to and including the one whose ts matches; with entries a, b, c and ts
    // b, the copy is a, b.
    for (const auto& entry : entries.value()) {
      kept.push_back(entry);
      if (!ts.empty() && entry.value("ts", json()) == ts) {
        found = true;
        break;
      }
    }
  }
  if (!found) {
    notice_error(out_, "Не нашёл это место в беседе — продолжить отсюда не получилось");
    return;
  }
  std::string id = ConversationStore::new_id();
  // The copy gets the old title with a suffix; the original conversation is left untouched.
  Status made = store_.create(v.project->id, id, shown_title(info->title) + " — продолжение", kept);
  if (!made.ok()) {
    notice_error(out_, "Беседа не создана: " + made.error());
    return;
  }
  {
    std::lock_guard lock(mutex_);
    list_.open_tab(id);
    save_locked();
  }
  show_active();
  send_tabs();
  send_sessions();
}

}  // namespace zhost
