/*
 * Routes each input line either to the request client, when it carries rpcResult, or to the module
 * handlers registered for its text type. Router::add builds a table from type to a list of
 * handlers and refuses a second handler except for the two start-up broadcasts. Router::line
 * parses, routes and runs every handler for the type, logging and swallowing exceptions so one
 * failing handler stops neither the others nor the input loop. Module::handle offers the same
 * lookup for a single module.
 */
#include "base/router.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "base/log.h"

namespace zhost {

namespace {

// Caps a logged type at 60 bytes plus an ellipsis, so a 100-byte type is logged as its first 60
// bytes.
std::string shown_type(const std::string& type) {
  return type.size() > 60 ? type.substr(0, 60) + "…" : type;
}

// The pages' start-up messages are everyone's business: each module adds its part.
bool broadcast(const std::string& type) { return type == "shell.ready" || type == "ready"; }

}  // namespace

bool Module::handle(const json& message) {
  const auto type = message.find("type");
  if (type == message.end() || !type->is_string()) return false;
  // Returns after the first handler whose name matches, so a later entry with the same name in
  // this module never runs.
  for (auto& [name, handler] : handlers()) {
    if (name == type->get_ref<const std::string&>()) {
      handler(message);
      return true;
    }
  }
  return false;
}

void Router::add(Module& module) {
  for (auto& [type, handler] : module.handlers()) {
    // operator[] creates an empty list for a new type, so the emptiness check tells a first
    // registration from a second.
    auto& taken = handlers_[type];
    if (!taken.empty() && !broadcast(type)) {
      const std::string text = "тип сообщения «" + type + "» обрабатывают два модуля";
      log_line("запуск: " + text);
      throw std::logic_error(text);
    }
    taken.push_back(std::move(handler));
  }
  modules_.push_back(&module);
}

void Router::line(std::string_view text) {
  // Blank or whitespace-only lines are dropped without a log line.
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return;
  json message = json::parse(text, nullptr, false);
  if (message.is_discarded()) {
    log_line("вход: строка не JSON, " + std::to_string(text.size()) + " байт");
    return;
  }
  // Replies are checked before the type, so they need no type field.
  if (message.is_object() && message.contains("rpcResult")) {
    if (!rpc_.deliver(message)) log_line("вход: ответ на неизвестный запрос");
    return;
  }
  const auto type = message.is_object() ? message.find("type") : message.end();
  if (!message.is_object() || type == message.end() || !type->is_string()) {
    log_line("вход: сообщение без типа");
    return;
  }
  const std::string& name = type->get_ref<const std::string&>();
  auto found = handlers_.find(name);
  if (found == handlers_.end()) {
    log_line("вход: неизвестный тип " + shown_type(name));
    return;
  }
  // Handlers run in the order their modules were added.
  for (const Handler& handler : found->second) {
    try {
      handler(message);
    } catch (const std::exception& e) {
      log_line("вход: сбой в обработке " + shown_type(name) + ": " + e.what());
    }
  }
}

}  // namespace zhost
