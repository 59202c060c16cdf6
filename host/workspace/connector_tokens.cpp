/*
 * Keeps connector tokens in the system keychain through NativeServices calls keyed
 * `connector.<id>`, and tells the window only whether each token is stored. handle sends three
 * message types to the worker: `connectors` lists, `connector` performs an action, and
 * `shell.token` stores a value. Most outcomes end in list, which reads every key again and can
 * attach a note for one connector. Asking for a token and a help link that opened send no list.
 */
#include "workspace/connector_tokens.h"

#include <array>

namespace zhost {
namespace {

// The id names the connector in messages and is the keychain key's suffix; help and url go into
// the token prompt.
struct Connector {
  const char* id;
  const char* title;
  const char* about;
  const char* help;
  const char* url;
};

const std::array<Connector, 4> kConnectors = {{
    {"figma-token", "Figma", "Макеты и компоненты из ваших файлов Figma",
     "Персональный токен доступа Figma: Settings → Security → Personal access tokens.",
     "https://www.figma.com/developers/api#access-tokens"},
    {"github", "GitHub", "Репозитории, задачи и запросы на слияние",
     "Токен GitHub с доступом к нужным репозиториям (fine-grained).",
     "https://github.com/settings/tokens"},
    {"linear", "Linear", "Задачи и проекты Linear", "Личный ключ API Linear: Settings → API.",
     "https://linear.app/settings/api"},
    {"notion", "Notion", "Страницы и базы Notion", "Внутренний токен интеграции Notion.",
     "https://www.notion.so/my-integrations"},
}};

const Connector* find(const std::string& id) {
  for (const Connector& c : kConnectors)
    if (id == c.id) return &c;
  return nullptr;
}

// E.g. "github" becomes "connector.github".
std::string item_key(const std::string& id) { return "connector." + id; }

// A missing or non-string field reads as "".
std::string text_of(const json& m, const char* key) {
  return m.contains(key) && m[key].is_string() ? m[key].get<std::string>() : "";
}

}  // namespace

bool ConnectorTokensModule::handle(const json& m) {
  const std::string type = text_of(m, "type");
  if (type == "connectors") {
    worker_.post([this] { list(json()); });
  } else if (type == "connector") {
    worker_.post([this, id = text_of(m, "id"), action = text_of(m, "action")] { act(id, action); });
  } else if (type == "shell.token") {
    // The value is moved straight to the keychain; it is never logged or echoed.
    worker_.post(
        [this, id = text_of(m, "id"), value = m.value("value", json())] { store(id, value); });
  } else {
    // False leaves the message to other modules.
    return false;
  }
  return true;
}

void ConnectorTokensModule::list(const json& checked) {
  json items = json::array();
  for (const Connector& c : kConnectors) {
    // One secret.get per connector on every list. A token counts as stored only when the call
    // succeeds and returns a string, so a failed read shows the connector as needing a token.
    auto stored = native_.call("secret.get", {{"key", item_key(c.id)}});
    bool has = stored.ok() && stored.value().is_string();
    // Only whether a token exists goes into the item, never its value.
    items.push_back({{"id", c.id},
                     {"title", c.title},
                     {"about", c.about},
                     {"on", has},
                     {"auth", "token"},
                     {"has", has},
                     {"state", has ? "ready" : "needs"},
                     {"suggested", false},
                     {"help", true}});
  }
  json message = {{"type", "connectors"}, {"items", items}};
  // The note is attached only for an object, so list(json()) sends none.
  if (checked.is_object()) message["checked"] = checked;
  out_.send(message);
}

void ConnectorTokensModule::act(const std::string& id, const std::string& action) {
  const Connector* c = find(id);
  if (!c) {
    list({{"id", id}, {"note", "Такого коннектора нет."}});
    return;
  }
  // "on" and "token" both open the protected prompt; the answer comes back as `shell.token`.
  if (action == "on" || action == "token") {
    out_.send({{"type", "shell.askToken"},
               {"id", c->id},
               {"title", std::string("Токен ") + c->title},
               {"help", c->help},
               {"url", c->url}});
  } else if (action == "forget" || action == "off") {
    auto deleted = native_.call("secret.delete", {{"key", item_key(c->id)}});
    list({{"id", c->id},
          {"note", deleted.ok() ? "Токен удалён из связки ключей."
                                : "Токен не удалён: " + deleted.error()}});
  } else if (action == "help") {
    // A link that opened sends nothing back; only a failure is reported through list.
    auto opened = native_.call("open.url", {{"url", c->url}});
    if (!opened.ok()) list({{"id", c->id}, {"note", "Ссылка не открылась: " + opened.error()}});
  } else {
    list({{"id", c->id}, {"note", "Это действие коннектору не нужно."}});
  }
}

void ConnectorTokensModule::store(const std::string& id, const json& value) {
  const Connector* c = find(id);
  // An unknown id, or a value that is empty or not a string, is treated as cancelled, and no
  // message is sent.
  if (!c || !value.is_string() || value.get<std::string>().empty()) return;  // cancelled
  auto saved = native_.call("secret.set", {{"key", item_key(c->id)}, {"value", value}});
  list({{"id", c->id},
        {"note",
         saved.ok() ? "Токен сохранён в связке ключей." : "Токен не сохранён: " + saved.error()}});
}

}  // namespace zhost
