#include "base/router.h"

#include <exception>
#include <string>

#include "base/log.h"

namespace zhost {

namespace {

std::string shown_type(const std::string& type) {
  return type.size() > 60 ? type.substr(0, 60) + "…" : type;
}

}  // namespace

void Router::line(std::string_view text) {
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return;
  json message = json::parse(text, nullptr, false);
  if (message.is_discarded()) {
    log_line("вход: строка не JSON, " + std::to_string(text.size()) + " байт");
    return;
  }
  if (message.is_object() && message.contains("rpcResult")) {
    if (!rpc_.deliver(message)) log_line("вход: ответ на неизвестный запрос");
    return;
  }
  const auto type = message.is_object() ? message.find("type") : message.end();
  if (!message.is_object() || type == message.end() || !type->is_string()) {
    log_line("вход: сообщение без типа");
    return;
  }
  // The pages' start-up messages are everyone's business: each module adds its part.
  const bool broadcast = *type == "shell.ready" || *type == "ready";
  bool handled = false;
  for (Module* module : modules_) {
    try {
      handled = module->handle(message) || handled;
    } catch (const std::exception& e) {
      log_line("вход: сбой в обработке " + shown_type(type->get<std::string>()) + ": " + e.what());
      return;
    }
    if (handled && !broadcast) return;
  }
  if (!handled) log_line("вход: неизвестный тип " + shown_type(type->get<std::string>()));
}

}  // namespace zhost
