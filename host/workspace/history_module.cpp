/*
 * Runs the version history panel. Each message handler posts its work onto worker_, so all history
 * access, including the per-project cache in open_, happens on that one thread in arrival order. A
 * project's history lives in folder_ as <id>.git, beside an <id>.json that records where it is
 * kept. history_of opens and caches the repository, while place_of and store_place read and
 * rewrite the place file. A successful save, restore or repository connection then calls push when
 * the place is "own", and push stores the outcome before resending the panel state.
 */
#include "workspace/history_module.h"

#include "base/atomic_file.h"
#include "base/fields.h"
#include "base/log.h"
#include "base/stored_damage.h"
#include "base/text.h"
#include "core/utf8.h"

namespace zhost {

namespace fs = std::filesystem;

namespace {

// Most versions listed to the panel and searched by review, so a task whose version is older than
// the newest 200 is not found.
constexpr std::size_t kVersionLimit = 200;
// Diffs sent with one review; the files beyond are listed without them.
constexpr std::size_t kReviewDiffs = 60;

// Keychain key for a project's repository token, e.g. "vcs/p1" for project "p1"; forget_project
// deletes the same key.
std::string token_key(const std::string& project_id) { return "vcs/" + project_id; }

// GitHub takes any user name with a token; GitLab expects "oauth2".
std::string token_user(const std::string& url) {
  // This is a substring test anywhere in the url, host or path: any url containing "gitlab" gives
  // "oauth2", and every other url gives "x-access-token".
  return url.find("gitlab") != std::string::npos ? "oauth2" : "x-access-token";
}

}  // namespace

std::optional<Version> task_version(const std::vector<Version>& newest_first,
                                    const std::string& answered_at, const std::string& task) {
  // Times compare to the second: a version's time has no finer part, and both are UTC ISO
  // texts of the same form.
  const std::string from = answered_at.substr(0, 19);
  const std::string caption =
      trim(zr::utf8_cut_chars(task, 80));  // as the agent captions its versions
  std::optional<Version> found, captioned;
  for (const Version& v : newest_first) {
    if (v.author != "agent") continue;
    // With no answer time, the result is the newest agent version, whatever its caption.
    if (from.empty()) return v;
    if (v.at.substr(0, 19) < from) break;
    // Overwritten on each pass, found ends as the oldest agent version at or after the answer,
    // which is the first one saved after it.
    found = v;
    if (!caption.empty() && v.message == caption) captioned = v;
  }
  // Example: the answer is at 10:00:05, and the agent versions, newest first, are "B" and "A",
  // both at 10:00:05. For task "B", found ends on "A", but captioned is "B" and wins. With no
  // caption match, found is used.
  return captioned ? captioned : found;
}

HistoryModule::HistoryModule(Outbox& out, Worker& worker, Workspace& workspace,
                             NativeServices& native, fs::path folder, ProjectById project_by_id)
    : out_(out),
      worker_(worker),
      workspace_(workspace),
      native_(native),
      folder_(std::move(folder)),
      project_by_id_(std::move(project_by_id)) {}

Handlers HistoryModule::handlers() {
  // Shared by the "review" and "openDiff" messages; the fields are copied into the posted task, so
  // the message need not outlive the handler.
  Handler show_review = [this](const json& m) {
    worker_.post([this, ts = text_field(m, "ts"), path = text_field(m, "path"),
                  task = text_field(m, "task")] { review(ts, path, task); });
  };
  return {
      {"vcs.open", [this](const json&) { worker_.post([this] { send_state(); }); }},
      {"vcs.save",
       [this](const json& m) {
         // A user's save passes a note, so an unchanged project is reported as having nothing to
         // save instead of staying silent.
         worker_.post([this, caption = trim(text_field(m, "message"))] {
           auto project = workspace_.current_project();
           if (!project)
             return error("Откройте проект — история ведётся для каждого проекта отдельно.");
           save(*project, caption, "user", "Версия сохранена");
         });
       }},
      {"vcs.files",
       [this](const json& m) { worker_.post([this, sha = text_field(m, "sha")] { files(sha); }); }},
      {"vcs.diff",
       [this](const json& m) {
         worker_.post(
             [this, sha = text_field(m, "sha"), file = text_field(m, "file")] { diff(sha, file); });
       }},
      {"review", show_review},
      {"openDiff", show_review},
      {"vcs.restore",
       [this](const json& m) {
         worker_.post([this, sha = text_field(m, "sha")] { restore(sha); });
       }},
      {"vcs.storage",
       [this](const json& m) {
         worker_.post([this, s = text_field(m, "storage"), url = trim(text_field(m, "url")),
                       token = trim(text_field(m, "token"))] { storage(s, url, token); });
       }},
      {"vcs.sync",
       [this](const json&) {
         worker_.post([this] {
           auto project = workspace_.current_project();
           if (project && place_of(project->id).storage == "own") push(*project);
           else send_state();
         });
       }},
  };
}

// Opens a project's history once and keeps it in open_; later calls return the cached one without
// checking the folder again. On failure it returns null and leaves the reason in error.
VersionHistory* HistoryModule::history_of(const Project& project, std::string& error) {
  auto it = open_.find(project.id);
  if (it != open_.end()) return it->second.get();
  std::error_code ec;
  if (!fs::is_directory(project.root, ec)) {
    error = "Папки проекта больше нет: " + project.root.string();
    return nullptr;
  }
  auto opened = VersionHistory::open(folder_ / (project.id + ".git"), project.root);
  if (!opened.ok()) {
    error = "История недоступна: " + opened.error();
    return nullptr;
  }
  return (open_[project.id] = std::move(opened.value())).get();
}

// A missing or unreadable file gives the default place, on this computer only; a stored storage
// other than "own" also reads as "local".
HistoryModule::Place HistoryModule::place_of(const std::string& project_id) const {
  const fs::path file = folder_ / (project_id + ".json");
  json stored = read_json_or(file, json::object());
  Place p;
  StoredFields fields(file);
  if (!fields.check(stored.is_object(), "место истории")) return p;
  if (fields.text(stored, "storage") == "own") p.storage = "own";
  p.url = fields.text(stored, "remoteUrl");
  p.token_saved = fields.flag(stored, "tokenSaved", false);
  p.remote = stored.value("remote", json());
  return p;
}

Status HistoryModule::store_place(const std::string& project_id, const Place& p) const {
  // Rewrites the whole place file at once, so callers first read the place with place_of and
  // change only what they need.
  return write_json_atomic(folder_ / (project_id + ".json"), {{"storage", p.storage},
                                                              {"remoteUrl", p.url},
                                                              {"tokenSaved", p.token_saved},
                                                              {"remote", p.remote}});
}

void HistoryModule::error(const std::string& text) {
  out_.send({{"type", "shell.vcs.error"}, {"text", text}});
}

// Always sends one shell.vcs message. Failures go into its "reason" field with an empty version
// list rather than as a separate error, so the panel still shows the project and its storage.
void HistoryModule::send_state(const std::string& note, bool pushing) {
  auto project = workspace_.current_project();
  json message = {{"type", "shell.vcs"},      {"project", project ? project->name : ""},
                  {"storage", "local"},       {"signedIn", true},
                  {"unsent", false},          {"pushing", pushing},
                  {"versions", json::array()}};
  if (!note.empty()) message["note"] = note;
  if (!project) {
    message["reason"] = "Откройте проект — история ведётся для каждого проекта отдельно.";
    out_.send(message);
    return;
  }
  Place place = place_of(project->id);
  message["storage"] = place.storage;
  if (place.storage == "own") {
    message["remoteUrl"] = place.url;
    message["tokenSaved"] = place.token_saved;
    if (place.remote.is_object()) message["remote"] = place.remote;
  }
  std::string why;
  VersionHistory* history = history_of(*project, why);
  // A history that cannot be opened yields its reason through the same failure path as a failed
  // listing.
  auto versions = history ? history->versions(kVersionLimit) : fail(why);
  if (!versions.ok()) {
    message["reason"] = versions.error();
    out_.send(message);
    return;
  }
  for (const auto& v : versions.value())
    message["versions"].push_back({{"sha", v.sha},
                                   {"at", v.at},
                                   {"message", v.message},
                                   {"author", v.author},
                                   {"added", v.added},
                                   {"removed", v.removed},
                                   {"files", v.files}});
  out_.send(message);
}

void HistoryModule::save_version(const std::string& project_id, const std::string& caption,
                                 const std::string& author) {
  // Captures the id rather than a Project and looks it up when the task runs, so a project removed
  // meanwhile is only logged.
  worker_.post([this, project_id, caption, author] {
    // The task may end after the user moved on to another project: its version still counts.
    auto project = project_by_id_(project_id);
    if (!project) {
      log_line("история: проекта больше нет в списке, версия не сохранена");
      return;
    }
    save(*project, caption, author, "");
  });
}

void HistoryModule::save(const Project& project, const std::string& caption,
                         const std::string& author, const std::string& note) {
  auto current = workspace_.current_project();
  // Errors reach the panel only for the project on screen; a save for another project, such as an
  // agent task's, only logs them.
  const bool shown = current && current->id == project.id;
  std::string why;
  VersionHistory* history = history_of(project, why);
  auto saved = history ? history->save(caption, author) : fail(why);
  if (!saved.ok()) {
    if (shown) error("Версия не сохранена: " + saved.error());
    else log_line("история: версия не сохранена: " + saved.error());
    return;
  }
  // An empty result means there was nothing to save: no panel note for agent saves, and no push.
  if (!saved.value().has_value()) {
    if (!note.empty()) send_state("Изменений нет — сохранять нечего");
    return;
  }
  if (shown) send_state(note);
  // Pushes even when another project is on screen, so an agent's version still reaches the
  // repository; push refreshes the panel only for the shown project.
  if (place_of(project.id).storage == "own") push(project);
}

void HistoryModule::files(const std::string& sha) {
  auto project = workspace_.current_project();
  std::string why = "Откройте проект.";
  VersionHistory* history = project ? history_of(*project, why) : nullptr;
  if (!history) return error(why);
  auto list = history->files(sha);
  if (!list.ok()) return error(list.error());
  json items = json::array();
  for (const auto& f : list.value()) items.push_back({{"status", f.status}, {"path", f.path}});
  out_.send({{"type", "shell.vcsFiles"}, {"sha", sha}, {"files", items}});
}

void HistoryModule::diff(const std::string& sha, const std::string& file) {
  auto project = workspace_.current_project();
  std::string why = "Откройте проект.";
  VersionHistory* history = project ? history_of(*project, why) : nullptr;
  if (!history) return error(why);
  auto text = history->diff(sha, file);
  if (!text.ok()) return error(text.error());
  out_.send({{"type", "shell.vcsDiff"}, {"sha", sha}, {"text", text.value()}});
}

void HistoryModule::review(const std::string& ts, const std::string& focus,
                           const std::string& task_text) {
  json message = {{"type", "shell.review"}, {"path", focus}, {"files", json::array()}};
  // Shadows the outer failure helper: review failures travel inside the shell.review message, not
  // as shell.vcs.error.
  auto fail = [&](const std::string& text) {
    message["error"] = text;
    out_.send(message);
  };
  auto project = workspace_.current_project();
  std::string why = "Откройте проект.";
  VersionHistory* history = project ? history_of(*project, why) : nullptr;
  if (!history) return fail(why);
  auto versions = history->versions(kVersionLimit);
  if (!versions.ok()) return fail(versions.error());
  // ts is the answer time of the chat task; an empty ts selects the newest agent version.
  auto task = task_version(versions.value(), ts, task_text);
  if (!task) return fail("Версии после этой задачи в истории нет — изменения не сохранились.");
  auto files = history->files(task->sha);
  if (!files.ok()) return fail(files.error());
  message.update({{"sha", task->sha}, {"message", task->message}, {"at", task->at}});
  std::size_t shown = 0;
  for (const auto& f : files.value()) {
    json file = {{"status", f.status}, {"path", f.path}};
    // Only the first 60 files get a "diff" field; a diff that fails is sent as empty text instead
    // of failing the whole review.
    if (shown++ < kReviewDiffs) {
      auto text = history->diff(task->sha, f.path);
      file["diff"] = text.ok() ? text.value() : "";
    }
    message["files"].push_back(std::move(file));
  }
  out_.send(message);
}

void HistoryModule::restore(const std::string& sha) {
  auto project = workspace_.current_project();
  std::string why = "Откройте проект.";
  VersionHistory* history = project ? history_of(*project, why) : nullptr;
  if (!history) return error(why);
  auto restored = history->restore(sha);
  if (!restored.ok()) return error("Версия не возвращена: " + restored.error());
  send_state("Проект возвращён — прежнее состояние тоже сохранено");
  if (place_of(project->id).storage == "own") push(*project);
}

void HistoryModule::storage(const std::string& storage, const std::string& url,
                            const std::string& token) {
  auto project = workspace_.current_project();
  if (!project) return error("Откройте проект — история ведётся для каждого проекта отдельно.");
  if (storage == "zezodo")
    return error(
        "Сервер Zezodo недоступен: эта сборка работает без сервиса. Храните историю "
        "на этом компьютере или в своём репозитории.");
  Place place = place_of(project->id);
  // Switching back to local keeps the url and the token flag in the file, so choosing own again
  // can reuse the saved token.
  if (storage == "local") {
    place.storage = "local";
    Status stored = store_place(project->id, place);
    if (!stored.ok()) return error("Не сохранилось: " + stored.error());
    return send_state("История хранится только на этом компьютере");
  }
  if (storage != "own") return error("Неизвестное место хранения.");
  if (url.rfind("https://", 0) != 0 || url.size() <= 8)
    return error("Нужен адрес репозитория, начинающийся с https://");
  // An empty token is accepted when one was saved before, so the url can change without entering
  // the token again.
  if (token.empty() && !place.token_saved) return error("Нужен токен доступа к репозиторию.");
  if (!token.empty()) {
    auto saved = native_.call("secret.set", {{"key", token_key(project->id)}, {"value", token}});
    if (!saved.ok()) return error("Токен не сохранился в связке ключей: " + saved.error());
    place.token_saved = true;
  }
  place.storage = "own";
  place.url = url;
  // The last transfer result belonged to the previous url, so it is cleared until the push below
  // records a new one.
  place.remote = nullptr;
  Status stored = store_place(project->id, place);
  if (!stored.ok()) return error("Не сохранилось: " + stored.error());
  // Sent with pushing set, so the panel shows the transfer in progress; push sends the final state
  // when it ends.
  send_state("Репозиторий подключён — отправляю историю", true);
  push(*project);
}

void HistoryModule::push(const Project& project) {
  Place place = place_of(project.id);
  std::string why;
  VersionHistory* history = history_of(project, why);
  PushResult result;
  if (!history) {
    result = {"error", why};
  } else {
    auto token = native_.call("secret.get", {{"key", token_key(project.id)}});
    if (!token.ok()) result = {"error", "Связка ключей недоступна: " + token.error()};
    else if (!token.value().is_string())
      result = {"error", "Токен доступа не найден — введите его снова."};
    else result = history->push(place.url, token_user(place.url), token.value().get<std::string>());
  }
  // The outcome is stored with the current time; a success keeps an empty text, e.g. state "ok",
  // text "", at now.
  place.remote = {{"state", result.state}, {"text", result.text}, {"at", iso_now()}};
  if (result.state == "ok") place.remote["text"] = "";
  store_place(project.id, place);
  auto current = workspace_.current_project();
  // The push may belong to a project no longer on screen; its result is then only stored.
  if (current && current->id == project.id) send_state();
}

std::string HistoryModule::remote_url(const std::string& project_id) const {
  Place place = place_of(project_id);
  return place.storage == "own" ? place.url : std::string();
}

void HistoryModule::forget_project(const std::string& project_id) {
  worker_.post([this, project_id] {
    // Posted to the worker because open_ is touched only on that thread; the cached history is
    // dropped before its folder is removed.
    open_.erase(project_id);
    std::error_code ec;
    fs::remove_all(folder_ / (project_id + ".git"), ec);
    fs::remove(folder_ / (project_id + ".json"), ec);
    // Each step runs even when an earlier one fails; their errors are not reported.
    native_.call("secret.delete", {{"key", token_key(project_id)}});
  });
}

}  // namespace zhost
