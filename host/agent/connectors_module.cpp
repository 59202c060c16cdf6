/*
 * Answers the chat's connector messages, posting every handler to worker_ so that keychain calls
 * and server checks never block the input loop. action() chooses by the "action" field and replies
 * with a fresh item list, or with the list plus a note for one id. Switching on a token connector
 * that has no token first asks the window for one. token() takes the prompt's answer, stores the
 * token and then switches the connector on.
 */
#include "agent/connectors_module.h"

#include "base/fields.h"

namespace zhost::agent {
namespace {

// The window's token prompt answers with this id prefix, so its answer finds its connector.
constexpr const char* kTokenPrefix = "connector:";

class ConnectorsModule : public Module {
 public:
  ConnectorsModule(Outbox& out, NativeServices& native, Connectors& connectors)
      : out_(out), native_(native), connectors_(connectors), worker_("коннекторы") {}
  // Stops the worker before the members its tasks use are destroyed.
  ~ConnectorsModule() override { worker_.stop(); }

  // Each table entry becomes a handler that copies the message into a task on worker_; the copy is
  // needed because the task runs after the handler returns.
  Handlers handlers() override {
    using Method = void (ConnectorsModule::*)(const json&);
    const std::pair<const char*, Method> table[] = {
        {"connectors", &ConnectorsModule::open_sheet},
        {"connector", &ConnectorsModule::action},
        {"shell.token", &ConnectorsModule::token},
    };
    Handlers out;
    for (auto [type, method] : table) {
      // The init-capture is needed because C++17 lambdas cannot capture structured bindings
      // directly.
      out.emplace_back(type, [this, method = method](const json& m) {
        worker_.post([this, method, m] { (this->*method)(m); });
      });
    }
    return out;
  }
  void shutdown() override { worker_.stop(); }

 private:
  // Merges the extra keys into the same message, so a note or the open flag travels with a fresh
  // list.
  void send_items(json extra = json::object()) {
    json message = {{"type", "connectors"}, {"items", connectors_.items()}};
    for (auto& [k, v] : extra.items()) message[k] = v;
    out_.send(message);
  }
  void checked(const std::string& id, const std::string& note) {
    send_items({{"checked", {{"id", id}, {"note", note}}}});
  }

  void open_sheet(const json&) { send_items({{"open", true}}); }

  // The prompt id is the prefix plus the connector id; token() strips the prefix to find the
  // connector again.
  void ask_token(const ConnectorEntry& e) {
    json ask = {
        {"type", "shell.askToken"},
        {"id", kTokenPrefix + e.id},
        {"title", "Токен " + e.title},
        {"help", "Токен получит только сервер коннектора «" + e.title + "» на этом компьютере."}};
    if (!e.help_url.empty()) ask["url"] = e.help_url;
    out_.send(ask);
    // The pill that asked comes back enabled.
    send_items();
  }

  void action(const json& m) {
    const std::string id = text_field(m, "id"), what = text_field(m, "action");
    auto e = connectors_.entry(id);
    if (!e) return checked(id, "Нет такого коннектора");
    if (what == "on") {
      // Nothing is switched on yet: token() does that once a token arrives.
      if (e->auth == "token" && !connectors_.has_token(id)) return ask_token(*e);
      Status on = connectors_.set_on(id, true);
      return on.ok() ? send_items() : checked(id, on.error());
    }
    if (what == "off") {
      Status off = connectors_.set_on(id, false);
      return off.ok() ? send_items() : checked(id, off.error());
    }
    if (what == "token") return ask_token(*e);
    if (what == "check") {
      auto note = connectors_.check(id);
      return checked(id, note.ok() ? note.value() : note.error());
    }
    if (what == "forget") {
      Status gone = connectors_.forget_token(id);
      return checked(id, gone.ok() ? "Токен удалён из хранилища" : gone.error());
    }
    // "help" for an entry without a page falls through to the not-available note below.
    if (what == "help" && !e->help_url.empty()) {
      auto opened = native_.call("open.url", {{"url", e->help_url}});
      if (!opened.ok()) return checked(id, "Не открылась страница: " + opened.error());
      return send_items();
    }
    checked(id, "Это действие для коннектора «" + e->title + "» недоступно");
  }

  // Ignores answers whose id lacks the prefix or names an unknown connector. A missing or empty
  // value counts as a cancel and only refreshes the list.
  void token(const json& m) {
    const std::string asked = text_field(m, "id");
    if (asked.rfind(kTokenPrefix, 0) != 0) return;  // not a prompt of ours
    const std::string id = asked.substr(std::string(kTokenPrefix).size());
    auto e = connectors_.entry(id);
    if (!e) return;
    auto it = m.find("value");
    if (it == m.end() || !it->is_string() || it->get<std::string>().empty()) return send_items();
    Status stored = connectors_.store_token(id, it->get<std::string>());
    if (!stored.ok()) return checked(id, stored.error());
    // Storing the token also switches the connector on, finishing the "on" that asked for it.
    Status on = connectors_.set_on(id, true);
    checked(id, on.ok() ? "Токен сохранён" : on.error());
  }

  Outbox& out_;
  NativeServices& native_;
  Connectors& connectors_;
  Worker worker_;  // keychain prompts and server checks wait; the input loop never does
};

}  // namespace

std::unique_ptr<Module> make_connectors_module(Outbox& out, NativeServices& native,
                                               Connectors& connectors) {
  return std::make_unique<ConnectorsModule>(out, native, connectors);
}

}  // namespace zhost::agent
