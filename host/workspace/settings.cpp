/*
 * Keeps the chat's settings as a JSON object that starts from built-in defaults and takes, from
 * the settings file, only known keys whose values pass a per-key check. Settings guards its values
 * with a mutex, so all() and update() can be called from any thread. update() writes the merged
 * object atomically and adopts it only when the write succeeded. SettingsModule turns chat
 * messages into worker tasks that change one setting and then announce the whole set again, with
 * permissionMode sent on its own as a mode message.
 */
#include "workspace/settings.h"

#include "base/atomic_file.h"
#include "base/notice.h"
#include "base/stored_damage.h"

namespace zhost {

namespace {

// Also serves as the list of known keys: allowed() accepts a boolean only for a key found here,
// and known() starts from it.
const json& defaults() {
  static const json values = {{"textSize", "default"},   {"submitWithCmdEnter", false},
                              {"codeWrap", false},       {"usageSummary", "auto"},
                              {"defaultPower", "local"}, {"newMessages", "steer"},
                              {"agreePlan", "ask"},      {"teamwork", false},
                              {"showReasoning", false},  {"permissionMode", "default"}};
  return values;
}

bool allowed(const std::string& key, const json& value) {
  auto one_of = [&](std::initializer_list<const char*> options) {
    if (!value.is_string()) return false;
    for (const char* option : options)
      if (value == option) return true;
    return false;
  };
  if (key == "textSize") return one_of({"small", "default", "large"});
  if (key == "newMessages") return one_of({"steer", "queue", "interrupt"});
  if (key == "permissionMode") return one_of({"default", "acceptEdits", "plan"});
  if (key == "agreePlan") return one_of({"auto", "ask"});
  if (key == "usageSummary" || key == "defaultPower") return value.is_string();
  // The model server the reference host asks (README: "the settings modelUrl and model").
  if (key == "modelUrl") {
    if (!value.is_string()) return false;
    const std::string url = value.get<std::string>();
    // rfind with position 0 can only match at the start, so this is a starts-with test; the empty
    // string is allowed.
    return url.empty() || url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
  }
  if (key == "model") return value.is_string();
  return defaults().contains(key) && value.is_boolean();
}

bool known(const std::string& key) {
  return defaults().contains(key) || key == "modelUrl" || key == "model";
}

}  // namespace

// Starting from the defaults means a missing or damaged file still leaves every default field
// present.
Settings::Settings(std::filesystem::path file) : file_(std::move(file)), values_(defaults()) {
  json stored = read_json_or(file_, json::object());
  StoredFields fields(file_);
  // When the stored value is not an object, none of it is read and only the defaults remain.
  if (!fields.check(stored.is_object(), "настройки")) return;
  // A setting this version does not know is left alone; a known one with a value it cannot
  // take is damage.
  for (const auto& [key, value] : stored.items())
    if (known(key) && fields.check(allowed(key, value), key)) values_[key] = value;
}

json Settings::all() const {
  std::lock_guard lock(mutex_);
  return values_;
}

Status Settings::update(const json& fields) {
  std::lock_guard lock(mutex_);
  // Changes are made on a copy, so a failed write leaves values_ as it was.
  json next = values_;
  bool any = false;
  for (const auto& [key, value] : fields.items()) {
    // Fields are judged one by one. {"textSize":"huge","teamwork":true} stores only teamwork.
    if (!allowed(key, value)) continue;
    next[key] = value;
    any = true;
  }
  // Fails only when no field passed; if at least one passed, the file is written even when the
  // value equals the old one.
  if (!any) return fail("неизвестная настройка");
  Status stored = write_json_atomic(file_, next);
  // The in-memory values change only after the file was written, so memory and disk stay in
  // agreement.
  if (stored.ok()) values_ = std::move(next);
  return stored;
}

Handlers SettingsModule::handlers() {
  return {
      {"ready", [this](const json&) { worker_.post([this] { announce(); }); }},
      {"mode.set",
       [this](const json& m) {
         // A message without permissionMode gives null. allowed() rejects null, so update() fails,
         // an error notice is sent, and announce() resends the stored mode.
         worker_.post([this, mode = m.value("permissionMode", json())] {
           change({{"permissionMode", mode}});
         });
       }},
      {"agreeMode",
       [this](const json& m) {
         worker_.post([this, on = m.value("on", true)] {
           // A missing "on" counts as true, which maps to "ask"; false maps to "auto".
           change({{"agreePlan", on ? "ask" : "auto"}});
         });
       }},
      {"teamwork",
       [this](const json& m) {
         worker_.post([this, on = m.value("on", false)] { change({{"teamwork", on}}); });
       }},
      {"openSettings",
       [this](const json&) {
         worker_.post([this] {
           out_.send({{"type", "note"},
                      {"text",
                       "Режим разрешений, согласование плана и совместная работа моделей "
                       "меняются в меню под полем ввода; они запоминаются на этом компьютере."}});
         });
       }},
  };
}

void SettingsModule::announce() {
  json all = settings_.all();
  json settings = all;
  settings.erase("permissionMode");
  settings["type"] = "settings";
  out_.send(settings);
  // all is a copy, so the permissionMode erased above is still present here.
  out_.send({{"type", "mode"}, {"permissionMode", all["permissionMode"]}});
}

void SettingsModule::change(const json& fields) {
  Status stored = settings_.update(fields);
  if (!stored.ok()) notice_error(out_, "Настройка не сохранилась: " + stored.error());
  // Runs even after a failed save, so the chat's menus return to the values actually stored.
  announce();
}

}  // namespace zhost
