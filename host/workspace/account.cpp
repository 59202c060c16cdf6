/*
 * Answers account, memory and outside-folder messages for a build without the service. Each
 * handler posts its work to the shared worker. Requests that need the service get refusal
 * messages, and the account itself comes from the local system user. Memory is a profile text kept
 * through AtRest plus a small settings file. Outside folders are a JSON array of paths; a
 * file-wide mutex serialises every change to it, made either by outside_forget or by
 * remember_outside_folder.
 */
#include "workspace/account.h"

#include <cstdlib>
#include <mutex>

#include <pwd.h>
#include <unistd.h>

#include "base/atomic_file.h"
#include "base/fields.h"
#include "base/notice.h"
#include "base/version.h"

namespace zhost {

namespace {

constexpr std::uintmax_t kProfileLimit = 1024 * 1024;

constexpr const char* kUsageText = "Расход: локальная модель — бесплатно";

// Usage is always free: ratio 0, and the hint repeats the text.
json usage() {
  return {{"type", "usage"}, {"text", kUsageText}, {"ratio", 0}, {"hint", kUsageText}};
}

}  // namespace

LocalUser local_user() {
  LocalUser user;
  // The first comma-separated part of the GECOS field is the full name, and its first word becomes
  // the name, e.g. "First Last,Room,Phone" gives "First".
  if (const struct passwd* pw = ::getpwuid(::getuid())) {
    user.login = pw->pw_name ? pw->pw_name : "";
    std::string gecos = pw->pw_gecos ? pw->pw_gecos : "";
    gecos = gecos.substr(0, gecos.find(','));
    user.name = gecos.substr(0, gecos.find(' '));
  }
  // Login falls back from the passwd entry to $USER and then to a fixed label; the name falls back
  // to the login.
  if (user.login.empty())
    if (const char* u = std::getenv("USER")) user.login = u;
  if (user.login.empty()) user.login = "локальный пользователь";
  if (user.name.empty()) user.name = user.login;
  return user;
}

Handlers AccountModule::handlers() {
  Handler refuse_sign_in = [this](const json&) {
    // Never echo the password anywhere; the fields are simply dropped.
    worker_.post([this] {
      out_.send({{"type", "shell.auth"},
                 {"stage", "error"},
                 {"text", with_no_service("Вход в учётную запись не нужен и недоступен.")}});
    });
  };
  Handler nothing_to_do = [](const json&) {
    // Nothing is under way that could be cancelled or hidden.
  };
  // All four memory messages reach memory(), which branches on the type; "memory.get" matches no
  // branch and just sends the current state. The message is copied into the task because the
  // worker runs it later.
  Handler memory_change = [this](const json& m) { worker_.post([this, m] { memory(m); }); };
  return {
      {"memory.get", memory_change},
      {"memory.saveProfile", memory_change},
      {"memory.settings", memory_change},
      {"memory.deleteAll", memory_change},
      {"shell.ready", [this](const json&) { worker_.post([this] { shell_ready(); }); }},
      {"ready", [this](const json&) { worker_.post([this] { chat_ready(); }); }},
      {"usage", [this](const json&) { worker_.post([this] { out_.send(usage()); }); }},
      {"account", [this](const json&) { worker_.post([this] { account_info(); }); }},
      {"shell.login", refuse_sign_in},
      {"shell.register", refuse_sign_in},
      {"shell.forgot", refuse_sign_in},
      {"shell.resend", refuse_sign_in},
      {"shell.authCancel", nothing_to_do},
      {"webInbox.hide", nothing_to_do},
      {"shell.accountAction",
       [this](const json& m) {
         // The action is extracted now, so the posted task holds only that string.
         worker_.post([this, action = text_field(m, "action")] { account_action(action); });
       }},
      {"outside.forget", [this](const json& m) { worker_.post([this, m] { outside_forget(m); }); }},
      {"report.send",
       [this](const json&) {
         worker_.post([this] {
           out_.send({{"type", "report.result"},
                      {"ok", false},
                      {"error", with_no_service("Отзыв не отправлен: команде он не дойдёт.")}});
         });
       }},
      {"rate",
       [this](const json&) {
         worker_.post([this] {
           out_.send({{"type", "note"},
                      {"text", with_no_service("Оценка ответа команде не отправлена.")}});
         });
       }},
      {"support.info",
       [this](const json&) {
         worker_.post([this] {
           out_.send(
               {{"type", "support.info"}, {"version", app_version()}, {"os", system_info().os}});
         });
       }},
      {"support.forum",
       [this](const json&) {
         worker_.post(
             [this] { notice_error(out_, with_no_service("Форум поддержки недоступен.")); });
       }},
      {"webInbox.refresh",
       [this](const json&) {
         worker_.post([this] { out_.send({{"type", "webInbox"}, {"items", json::array()}}); });
       }},
      {"webImport",
       [this](const json&) {
         worker_.post([this] {
           notice_error(out_, with_no_service("Беседы с сайта сюда не переносятся."));
         });
       }},
  };
}

void AccountModule::shell_ready() {
  LocalUser user = local_user();
  out_.send({{"type", "shell.account"}, {"signedIn", true}, {"email", user.login}, {"tariff", ""}});
  out_.send(usage());
}

void AccountModule::chat_ready() {
  LocalUser user = local_user();
  out_.send({{"type", "tariff"}, {"level", "none"}, {"free", false}});
  // Pictures need the maker's generator; everything else a local model can make.
  out_.send({{"type", "kinds"}, {"items", {"site", "design", "deck", "audit"}}});
  out_.send({{"type", "identity"}, {"name", user.name}, {"email", user.login}, {"signedIn", true}});
  out_.send({{"type", "webInbox"}, {"items", json::array()}});
  out_.send(usage());
}

void AccountModule::account_info() {
  LocalUser user = local_user();
  send_outside();
  out_.send({{"type", "shell.accountInfo"},
             {"account",
              {{"email", user.login},
               {"name", user.name},
               {"tariffInfo", {{"label", "Локальный, без сервиса"}}}}},
             {"usage", {{"text", kUsageText}, {"ratio", 0}}}});
}

void AccountModule::account_action(const std::string& action) {
  // E.g. "topup" goes to "limits", "mediaPack" to "media"; any other action, "signOut" included,
  // goes to "tariff".
  std::string section = action == "topup"       ? "limits"
                        : action == "mediaPack" ? "media"
                        : action == "password"  ? "password"
                                                : "tariff";
  std::string text = action == "signOut"
                         ? "Выходить некуда: это локальная учётная запись этого компьютера."
                         : with_no_service("Тарифы, оплата и пароль недоступны.");
  out_.send({{"type", "shell.accountNote"},
             {"note", {{"section", section}, {"text", text}, {"ok", false}}}});
}

json AccountModule::memory_settings() const {
  // Both default to true. Only boolean values from a readable file of at most 64 KiB override
  // them; any other content keeps the defaults.
  json s = {{"enabled", true}, {"noticeSeen", true}};
  auto stored = read_file(memory_settings_, 64 * 1024);
  if (!stored.ok()) return s;
  // Parsing without exceptions turns invalid JSON into a discarded value, which is not an object,
  // so the defaults stay.
  json parsed = json::parse(stored.value(), nullptr, false);
  for (const char* key : {"enabled", "noticeSeen"})
    if (parsed.is_object() && parsed.contains(key) && parsed[key].is_boolean())
      s[key] = parsed[key];
  return s;
}

std::string AccountModule::profile_for_agent() const {
  // The profile stays stored while memory is off; it is only withheld from the agent.
  if (!memory_settings()["enabled"].get<bool>()) return "";
  return profile();
}

std::string AccountModule::profile() const { return at_rest_.read(profile_, kProfileLimit).text; }

// The memory lives on this computer only: "enabled" decides whether the agent is given the
// profile; there is no cloud to be online.
void AccountModule::memory(const json& m) {
  const std::string type = m["type"];
  json answer = {{"type", "shell.memory"}, {"signedIn", true}, {"online", false}};
  if (type == "memory.saveProfile") {
    // A missing or non-string "text" saves an empty profile.
    std::string text = m.value("text", json()).is_string() ? m["text"].get<std::string>() : "";
    Status saved = at_rest_.write(profile_, text);
    if (saved.ok()) answer["saved"] = true;
    else answer["error"] = "Профиль не сохранился: " + saved.error();
  } else if (type == "memory.settings") {
    json s = memory_settings();
    // The request is merged over the current settings, so a request carrying only "enabled" keeps
    // the stored "noticeSeen".
    for (const char* key : {"enabled", "noticeSeen"})
      if (m.contains(key) && m[key].is_boolean()) s[key] = m[key];
    Status saved = write_atomic(memory_settings_, s.dump(), 0600);
    if (!saved.ok()) answer["error"] = "Настройка памяти не сохранилась: " + saved.error();
  } else if (type == "memory.deleteAll") {
    std::error_code ec;
    std::filesystem::remove(profile_, ec);
    // std::filesystem::remove sets no error when the file is absent, so deleting a missing profile
    // still answers "deleted".
    if (ec) answer["error"] = "Профиль не удалён: " + ec.message();
    else answer["deleted"] = true;
  }
  // Every answer carries the settings and profile read again after the change.
  answer["settings"] = memory_settings();
  answer["profile"] = profile();
  out_.send(answer);
}

void AccountModule::send_outside() {
  json items = json::array();
  for (const std::string& path : outside_folders(outside_)) {
    std::string label = path;
    // E.g. with HOME=/home/u, "/home/u/docs" is labelled "~/docs"; an unset or empty HOME keeps
    // full paths.
    if (const char* home = std::getenv("HOME"); home && *home && label.rfind(home, 0) == 0)
      label = "~" + label.substr(std::string(home).size());
    items.push_back({{"label", label}, {"path", path}});
  }
  out_.send({{"type", "shell.outsideGrants"}, {"items", items}});
}

namespace {
// The list is changed by the dialog's worker and by the agent's tasks.
std::mutex outside_mutex;
}  // namespace

void AccountModule::outside_forget(const json& m) {
  // The lock covers the read-modify-write of the file and is released before the notice and
  // send_outside, which reads the file again.
  std::unique_lock lock(outside_mutex);
  std::vector<std::string> kept;
  // "all": true keeps nothing and writes an empty array; otherwise every entry equal to "path" is
  // removed, and a missing path removes nothing because stored entries are never empty.
  if (!(m.contains("all") && m["all"] == true)) {
    std::string path = m.value("path", json()).is_string() ? m["path"].get<std::string>() : "";
    for (const std::string& p : outside_folders(outside_))
      if (p != path) kept.push_back(p);
  }
  Status saved = write_atomic(outside_, json(kept).dump(), 0600);
  lock.unlock();
  if (!saved.ok()) notice_error(out_, "Список папок не сохранился: " + saved.error());
  send_outside();
}

std::vector<std::string> outside_folders(const std::filesystem::path& file) {
  std::vector<std::string> out;
  auto stored = read_file(file, 1024 * 1024);
  if (!stored.ok()) return out;
  json parsed = json::parse(stored.value(), nullptr, false);
  // An unreadable or non-array file gives an empty list; non-string and empty entries are skipped.
  if (!parsed.is_array()) return out;
  for (const json& p : parsed)
    if (p.is_string() && !p.get<std::string>().empty()) out.push_back(p);
  return out;
}

Status remember_outside_folder(const std::filesystem::path& file,
                               const std::filesystem::path& folder) {
  // Held across the read and the write, so two concurrent additions cannot lose each other; a
  // folder already listed returns success without writing.
  std::lock_guard lock(outside_mutex);
  std::vector<std::string> list = outside_folders(file);
  for (const std::string& p : list)
    if (p == folder.string()) return {};
  list.push_back(folder.string());
  return write_atomic(file, json(list).dump(), 0600);
}

}  // namespace zhost
