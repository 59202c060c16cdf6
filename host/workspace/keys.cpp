/*
 * Backs the keys tab. snapshot merges the variables of .env and .env.local with names from the
 * example files and from RememberedKeys into masked rows. It warns about each keys file that git
 * would not ignore and lists the files under the hidden folder read by memory_files. Edits run on
 * worker_, write the env file atomically and keep a keychain copy of each value, whose names
 * RememberedKeys stores per project, so a key missing from the files can be restored. A poller
 * thread wakes each second while the tab is watched and posts a resend when the disk signature
 * differs from the one taken when the tab was last sent. mutex_ guards watching_, stopping_ and
 * shown_, which the poller shares with the handlers.
 */
#include "workspace/keys.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "base/atomic_file.h"
#include "base/fields.h"
#include "base/log.h"
#include "workspace/env_file.h"
#include "workspace/gitignore.h"

namespace zhost {

namespace fs = std::filesystem;

namespace {

// Files whose values the tab shows and edits, and files that only name what the project needs.
constexpr const char* kKeyFiles[] = {".env", ".env.local"};
// Only names are read from these files; a name found in any of them marks its row required.
constexpr const char* kExampleFiles[] = {".env.example", ".env.sample", ".env.template"};
// Size limit passed to read_file; in read_small, any failed read, a missing file included, becomes
// an empty text.
constexpr std::uintmax_t kEnvLimit = 1024 * 1024;

std::string read_small(const fs::path& file) {
  auto text = read_file(file, kEnvLimit);
  return text.ok() ? text.value() : std::string();
}

bool present(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

json memory_files(const fs::path& root) {
  json out = json::array();
  std::vector<std::string> paths;
  std::error_code ec;
  fs::recursive_directory_iterator it(root / ".zezodo",
                                      fs::directory_options::skip_permission_denied, ec);
  // Stops silently at 200 files or at the first iteration error; a missing folder lists nothing.
  for (fs::recursive_directory_iterator end; !ec && it != end && paths.size() < 200;
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    // Paths are relative to the project root and written with forward slashes on every platform.
    paths.push_back(".zezodo/" + it->path().lexically_relative(root / ".zezodo").generic_string());
  }
  std::sort(paths.begin(), paths.end());
  for (const auto& p : paths) out.push_back({{"path", p}});
  return out;
}

// Changes when anything the tab shows may have changed on disk.
std::string signature(const fs::path& root) {
  // Starts with the root, so switching projects changes the signature even when their files match.
  std::string sig = root.string();
  auto add = [&](const fs::path& p) {
    std::error_code ec;
    auto status = fs::status(p, ec);
    if (ec || !fs::exists(status)) {
      sig += "|-";
      return;
    }
    // Each present item adds "|time:size", e.g. "|<ticks>:42" for a 42-byte .env, and a missing
    // one adds "|-". Folders add size 0, so only their own modification time counts.
    auto time = fs::last_write_time(p, ec).time_since_epoch().count();
    auto size = fs::is_regular_file(status) ? fs::file_size(p, ec) : 0;
    sig += "|" + std::to_string(time) + ":" + std::to_string(size);
  };
  for (const char* f : kKeyFiles) add(root / f);
  for (const char* f : kExampleFiles) add(root / f);
  add(root / ".gitignore");
  add(root / ".git");
  add(root / ".zezodo");
  return sig;
}

}  // namespace

// Remembered names.

std::string RememberedKeys::keychain_key(const std::string& project_id, const std::string& name) {
  return "env/" + project_id + "/" + name;
}

std::vector<std::string> RememberedKeys::names(const std::string& project_id) const {
  std::lock_guard lock(mutex_);
  json stored = read_json_or(folder_ / (project_id + ".json"), json::object());
  std::vector<std::string> out;
  // Entries that are not strings or not valid env names are dropped, so a damaged file yields
  // fewer names rather than an error.
  if (stored.is_object() && stored.contains("names") && stored["names"].is_array())
    for (const auto& n : stored["names"])
      if (n.is_string() && valid_env_name(n.get<std::string>())) out.push_back(n);
  return out;
}

Status RememberedKeys::store(const std::string& project_id, const std::vector<std::string>& names) {
  return write_json_atomic(folder_ / (project_id + ".json"), {{"names", names}});
}

Status RememberedKeys::add(const std::string& project_id, const std::string& name) {
  // names takes mutex_ itself, so it runs before the lock here is taken.
  auto list = names(project_id);
  std::lock_guard lock(mutex_);
  if (std::find(list.begin(), list.end(), name) != list.end()) return {};
  list.push_back(name);
  return store(project_id, list);
}

Status RememberedKeys::remove(const std::string& project_id, const std::string& name) {
  auto list = names(project_id);
  std::lock_guard lock(mutex_);
  list.erase(std::remove(list.begin(), list.end(), name), list.end());
  return store(project_id, list);
}

void RememberedKeys::forget_project(const std::string& project_id) {
  std::lock_guard lock(mutex_);
  std::error_code ec;
  fs::remove(folder_ / (project_id + ".json"), ec);
}

// The module.

KeysModule::KeysModule(Outbox& out, Worker& worker, Workspace& workspace, NativeServices& native,
                       RememberedKeys& remembered)
    : out_(out),
      worker_(worker),
      workspace_(workspace),
      native_(native),
      remembered_(remembered),
      poller_([this] { poll(); }) {}

KeysModule::~KeysModule() { shutdown(); }

// A second call, such as the destructor's after an explicit shutdown, finds the thread already
// joined and just returns.
void KeysModule::shutdown() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (poller_.joinable()) poller_.join();
}

Handlers KeysModule::handlers() {
  Handler show_value = [this](const json& m) {
    worker_.post([this, name = text_field(m, "name")] { reveal(name); });
  };
  return {
      {"shell.envWatch", [this](const json& m) { watch(m.value("on", false) == true); }},
      {"shell.envReveal", show_value},
      {"revealSecret", show_value},
      {"shell.envSet",
       [this](const json& m) {
         worker_.post([this, name = text_field(m, "name"), value = m.value("value", json()),
                       file = text_field(m, "file")] { set(name, value, file); });
       }},
      {"shell.envDelete",
       [this](const json& m) {
         worker_.post([this, name = text_field(m, "name")] { remove(name); });
       }},
      {"shell.envRestore",
       [this](const json& m) {
         worker_.post([this, name = text_field(m, "name")] { restore(name); });
       }},
      {"shell.envIgnore", [this](const json&) { worker_.post([this] { ignore(); }); }},
  };
}

void KeysModule::project_changed(const std::optional<Project>&) {
  std::lock_guard lock(mutex_);
  // Nothing is sent while the tab is not watched; watch sends a fresh tab when it is turned on.
  if (watching_) worker_.post([this] { send_env(); });
}

json KeysModule::snapshot(const std::optional<Project>& project) const {
  json message = {{"type", "shell.env"},
                  {"dir", ""},
                  {"name", ""},
                  {"rows", json::array()},
                  {"warnings", json::array()},
                  {"memory", json::array()}};
  if (!project) return message;
  const fs::path& root = project->root;
  message["dir"] = root.string();
  message["name"] = project->name;

  struct Row {
    std::string name, value;
    bool defined = false, required = false, remembered = false;
    std::vector<std::string> files;
  };
  std::vector<Row> rows;
  // The linear search keeps rows in first-seen order: .env names first, then .env.local,
  // example-file and remembered names.
  auto row = [&](const std::string& name) -> Row& {
    for (auto& r : rows)
      if (r.name == name) return r;
    Row fresh;
    fresh.name = name;
    rows.push_back(std::move(fresh));
    return rows.back();
  };
  for (const char* file : kKeyFiles) {
    for (const auto& var : parse_env(read_small(root / file))) {
      Row& r = row(var.name);
      // The first non-empty value wins: with "A=" in .env and "A=x" in .env.local, the row shows x
      // and lists both files.
      if (!r.defined || r.value.empty()) r.value = var.value;
      r.defined = true;
      if (std::find(r.files.begin(), r.files.end(), file) == r.files.end()) r.files.push_back(file);
    }
  }
  for (const char* file : kExampleFiles)
    for (const auto& var : parse_env(read_small(root / file))) row(var.name).required = true;
  for (const auto& name : remembered_.names(project->id)) row(name).remembered = true;

  json out = json::array();
  for (const auto& r : rows) {
    // Example: a name defined as "A=" gives empty, and "A=x" gives set. A name absent from both
    // files gives remembered if it is remembered, and missing otherwise.
    std::string status = r.defined      ? (r.value.empty() ? "empty" : "set")
                         : r.remembered ? "remembered"
                                        : "missing";
    out.push_back({{"name", r.name},
                   {"status", status},
                   {"masked", mask_value(r.value)},
                   {"files", r.files},
                   {"remembered", r.remembered},
                   {"required", r.required}});
  }
  message["rows"] = out;

  // A keys file matters to git only where git is used.
  if (present(root / ".git") || present(root / ".gitignore")) {
    // A missing .gitignore reads as empty, so each existing keys file is then reported.
    std::string gitignore = read_small(root / ".gitignore");
    for (const char* file : kKeyFiles) {
      if (present(root / file) && !gitignore_excludes(gitignore, file)) {
        message["warnings"].push_back(
            {{"text", std::string("Файл ") + file +
                          " не закрыт в .gitignore — ключи могут попасть в репозиторий."},
             {"action", "ignore"}});
      }
    }
  }
  message["memory"] = memory_files(root);
  return message;
}

void KeysModule::send_env() {
  const auto project = workspace_.current_project();
  // Taken before reading, so a change made while reading is seen by the next poll.
  std::string sig = project ? signature(project->root) : std::string();
  {
    std::lock_guard lock(mutex_);
    shown_ = std::move(sig);
  }
  out_.send(snapshot(project));
}

void KeysModule::error(const std::string& text) {
  out_.send({{"type", "shell.envError"}, {"text", text}});
}

void KeysModule::reveal(const std::string& name) {
  json value = nullptr;
  if (auto project = workspace_.current_project(); project && valid_env_name(name)) {
    for (const char* file : kKeyFiles) {
      for (const auto& var : parse_env(read_small(project->root / file))) {
        // The first definition in file order is kept, so .env takes precedence over .env.local
        // here.
        if (var.name == name && value.is_null()) value = var.value;
      }
    }
    // Falls back to the keychain copy; a keychain that cannot be reached is logged, and the value
    // stays null.
    if (value.is_null()) {
      auto stored =
          native_.call("secret.get", {{"key", RememberedKeys::keychain_key(project->id, name)}});
      if (stored.ok() && stored.value().is_string()) value = stored.value();
      else if (!stored.ok())
        log_line("ключи: связка ключей недоступна для " + name + ": " + stored.error());
    }
  }
  // A null value is sent for an invalid name, for a name found nowhere, and when no project is
  // open.
  out_.send({{"type", "shell.envValue"}, {"name", name}, {"value", value}});
}

void KeysModule::set(const std::string& name, const json& value, const std::string& file) {
  auto project = workspace_.current_project();
  if (!project) return error("Сначала откройте проект.");
  if (!valid_env_name(name))
    return error("Имя ключа — латинские заглавные буквы, цифры и «_», например API_KEY.");
  if (!value.is_string()) return error("Нет значения ключа.");
  // Any file name other than ".env.local" writes to .env.
  const std::string target = file == ".env.local" ? ".env.local" : ".env";
  const fs::path path = project->root / target;
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(path, ec)))
    return error("Файл " + target + " — ссылка; ключи в него не пишу.");
  std::string next = set_env(read_small(path), name, value.get<std::string>());
  Status written = write_atomic(path, next, 0600);
  if (!written.ok()) return error("Ключ не сохранился: " + written.error());
  auto copied = native_.call(
      "secret.set", {{"key", RememberedKeys::keychain_key(project->id, name)}, {"value", value}});
  // The file write has already succeeded, so a failed keychain copy still refreshes the tab before
  // reporting the error. The name is remembered only when the copy exists.
  if (copied.ok()) {
    remembered_.add(project->id, name);
    send_env();
  } else {
    send_env();
    error("Ключ записан в " + target +
          ", но копия в связку ключей не сохранилась: " + copied.error());
  }
}

void KeysModule::remove(const std::string& name) {
  auto project = workspace_.current_project();
  if (!project || !valid_env_name(name)) return error("Нет такого ключа.");
  for (const char* file : kKeyFiles) {
    const fs::path path = project->root / file;
    std::string text = read_small(path);
    std::string next = remove_env(text, name);
    // A file without the name is left untouched; a failed write stops before the keychain is
    // changed.
    if (next == text) continue;
    Status written = write_atomic(path, next);
    if (!written.ok())
      return error("Ключ не удалён из " + std::string(file) + ": " + written.error());
  }
  auto deleted =
      native_.call("secret.delete", {{"key", RememberedKeys::keychain_key(project->id, name)}});
  // The name is forgotten only when its keychain copy was deleted, so the remembered list follows
  // the keychain.
  if (deleted.ok()) remembered_.remove(project->id, name);
  send_env();
  if (!deleted.ok()) error("Из файлов ключ удалён, а из связки ключей — нет: " + deleted.error());
}

void KeysModule::restore(const std::string& name) {
  auto project = workspace_.current_project();
  if (!project || !valid_env_name(name)) return error("Нет такого ключа.");
  auto stored =
      native_.call("secret.get", {{"key", RememberedKeys::keychain_key(project->id, name)}});
  if (!stored.ok()) return error("Связка ключей недоступна: " + stored.error());
  if (!stored.value().is_string()) return error("В связке ключей нет «" + name + "».");
  const fs::path path = project->root / ".env";
  Status written =
      write_atomic(path, set_env(read_small(path), name, stored.value().get<std::string>()), 0600);
  if (!written.ok()) return error("Ключ не вернулся в .env: " + written.error());
  send_env();
}

void KeysModule::ignore() {
  auto project = workspace_.current_project();
  if (!project) return error("Сначала откройте проект.");
  const fs::path path = project->root / ".gitignore";
  std::string text = read_small(path);
  std::string added;
  for (const char* file : kKeyFiles)
    if (!gitignore_excludes(text + "\n" + added, file)) added += std::string(file) + "\n";
  if (added.empty()) return send_env();
  // Example: "node_modules" without a final newline becomes "node_modules\n.env\n.env.local\n",
  // instead of ".env" being joined to the last line.
  if (!text.empty() && text.back() != '\n') text += '\n';
  Status written = write_atomic(path, text + added);
  if (!written.ok()) return error(".gitignore не изменён: " + written.error());
  send_env();
}

void KeysModule::watch(bool on) {
  {
    std::lock_guard lock(mutex_);
    watching_ = on;
    shown_.clear();  // the tab is sent afresh below; until then there is nothing to compare
  }
  wake_.notify_all();
  if (on) worker_.post([this] { send_env(); });
}

// Compares the disk with what the tab was last sent (not with the previous poll): a change made
// between sending the tab and the first poll is not missed.
void KeysModule::poll() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // Wakes every second, or sooner on a notify from watch or shutdown.
    wake_.wait_for(lock, std::chrono::seconds(1));
    if (stopping_) break;
    // An empty shown_ means no tab has been sent since watch, or the last one had no project, so
    // there is nothing to compare yet.
    if (!watching_ || shown_.empty()) continue;
    // The lock is dropped while the project and the disk are read, so handlers and send_env are
    // not held up by file checks.
    lock.unlock();
    auto project = workspace_.current_project();
    std::string now = project ? signature(project->root) : std::string();
    lock.lock();
    // Rechecked after relocking, because watch or send_env may have changed the state while the
    // disk was read.
    if (watching_ && !shown_.empty() && now != shown_) {
      shown_ = now;  // one refresh per change, even while the worker is busy
      worker_.post([this] { send_env(); });
    }
  }
}

}  // namespace zhost
