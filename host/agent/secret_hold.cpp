#include "agent/secret_hold.h"

#include <set>

#include "base/log.h"
#include "base/text.h"
#include "workspace/env_file.h"

namespace zhost::agent {
namespace {

constexpr const char* kNoProject =
    "Откройте или создайте проект — ключи хранятся в нём. Пока можно отправить сообщение без "
    "ключа.";
constexpr const char* kGone = "Сообщение больше не ждёт — напишите его ещё раз.";
// What stands where a key was left out: the model learns that something was there on purpose.
constexpr const char* kStripped = "[ключ не отправлен]";

std::string text_of(const json& m) {
  auto it = m.find("text");
  return it != m.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

SecretHoldModule::SecretHoldModule(Outbox& out, Worker& worker, Workspace& workspace,
                                   SaveKey save_key, Deliver deliver)
    : out_(out),
      worker_(worker),
      workspace_(workspace),
      save_key_(std::move(save_key)),
      deliver_(std::move(deliver)) {}

Handlers SecretHoldModule::handlers() {
  return {
      {"secrets.save",
       [this](const json& m) {
         worker_.post([this, names = m.value("names", json::array())] { save(names); });
       }},
      {"secrets.strip", [this](const json&) { worker_.post([this] { strip(); }); }},
      {"secrets.cancel", [this](const json&) { worker_.post([this] { cancel(); }); }},
  };
}

bool SecretHoldModule::holds(const json& send) {
  auto found = find_secrets(text_of(send));
  if (found.empty()) return false;
  hold(send, std::move(found));
  return true;
}

void SecretHoldModule::hold(const json& message, std::vector<FoundSecret> found) {
  json items = json::array();
  for (const FoundSecret& f : found)
    items.push_back({{"kind", f.kind}, {"preview", f.preview}, {"name", f.name}});
  {
    std::lock_guard lock(mutex_);
    // The dialog is modal, so a second held message means the first one's answer was lost;
    // the newer one is what the user sees and decides on.
    if (held_) log_line("ключ в сообщении: прежнее удержанное сообщение заменено новым");
    held_ = Held{message, std::move(found), ++serial_};
  }
  // Counted, never shown: the log must not learn what the message held.
  log_line("ключ в сообщении: сообщение задержано, найдено " + std::to_string(items.size()));
  out_.send({{"type", "shell.secretsFound"},
             {"items", items},
             {"project", workspace_.current_project().has_value()}});
}

std::optional<SecretHoldModule::Held> SecretHoldModule::take(std::optional<unsigned> serial) {
  std::lock_guard lock(mutex_);
  if (serial && (!held_ || held_->serial != *serial)) return std::nullopt;
  return std::exchange(held_, std::nullopt);
}

void SecretHoldModule::error(const std::string& text) {
  out_.send({{"type", "shell.secretsError"}, {"text", text}});
}

void SecretHoldModule::save(const json& names) {
  std::optional<Held> held;
  {
    std::lock_guard lock(mutex_);
    held = held_;
  }
  if (!held) return error(kGone);
  auto project = workspace_.current_project();
  if (!project) return error(kNoProject);
  std::vector<std::string> chosen;
  if (names.is_array()) {
    for (const json& n : names) chosen.push_back(n.is_string() ? trim(n.get<std::string>()) : "");
  }
  if (chosen.size() != held->found.size()) return error("Дайте имя каждому ключу.");
  const std::string text = text_of(held->message);
  std::set<std::string> seen;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    if (!valid_env_name(chosen[i]))
      return error("Имя ключа — латинские заглавные буквы, цифры и «_», например API_KEY.");
    if (!seen.insert(chosen[i]).second)
      return error("Имя " + chosen[i] + " дано двум ключам — дайте им разные имена.");
  }
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    Status saved =
        save_key_(*project, chosen[i], text.substr(held->found[i].at, held->found[i].size));
    if (!saved.ok()) return error(saved.error());
  }
  // Cancelled or replaced while the keys were being saved: the keys stay, nothing is sent.
  held = take(held->serial);
  if (!held) return error(kGone);
  // `${NAME}` reads to the model as "the value of the variable NAME": it writes the name into
  // code and .env references instead of taking the name for the key itself.
  std::vector<std::string> references;
  for (const std::string& name : chosen) references.push_back("${" + name + "}");
  release(std::move(*held), references);
}

void SecretHoldModule::strip() {
  auto held = take();
  if (!held) return error(kGone);
  const std::size_t count = held->found.size();
  release(std::move(*held), std::vector<std::string>(count, kStripped));
}

void SecretHoldModule::release(Held held, const std::vector<std::string>& replacements) {
  held.message["text"] = replace_secrets(text_of(held.message), held.found, replacements);
  out_.send({{"type", "shell.secretsDone"}});
  deliver_(held.message);
}

void SecretHoldModule::cancel() {
  auto held = take();
  if (!held) return;
  // Back into the composer as typed; the value goes nowhere else.
  out_.send({{"type", "restoreInput"},
             {"sid", workspace_.current_conversation()},
             {"text", text_of(held->message)}});
}

}  // namespace zhost::agent
