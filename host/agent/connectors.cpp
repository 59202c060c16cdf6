/*
 * Keeps the connector catalogue and the on/off state as JSON files in the data folder, reads
 * tokens through the native secret calls, and starts tool servers. catalogue() reads the list and
 * seeds it when the file is missing, and enabled() reads the state file; state_of() and items()
 * combine both with token and PATH checks for the sheet. open() starts each enabled connector's
 * server for one task and turns its tools into model function definitions with prefixed names, and
 * ConnectorSession::call routes a call back to its server by index and flattens the reply to text.
 * failed_ holds the last start error per id under mutex_, and set_on, a good check or a good start
 * clears it.
 */
#include "agent/connectors.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>

#include "base/atomic_file.h"
#include "base/fields.h"
#include "base/log.h"
#include "base/text.h"
#include "core/utf8.h"

namespace zhost::agent {
namespace fs = std::filesystem;
namespace {

constexpr const char* kCatalogue = "connectors.json";
constexpr const char* kState = "connectors-state.json";

// Builds the run object for a package that npx fetches: args are "-y" (npx installs without
// asking), then the package, then any extra arguments. For example, npx("pkg", {"--stdio"}) gives
// args ["-y", "pkg", "--stdio"].
json npx(const char* package, std::vector<std::string> extra = {}) {
  json args = json::array({"-y", package});
  for (auto& a : extra) args.push_back(a);
  return {{"command", "npx"}, {"args", args}};
}

// What a fresh data folder starts with: well-known servers that `npx` fetches and runs. Each is
// pinned to a release, so a connector runs the code it was tried with rather than whatever was
// published last.
json shipped() {
  // Puts the display fields onto the run object itself, so each item is one flat object holding
  // command, args, id, title and about, which is the shape parse_entry reads back.
  auto entry = [](const char* id, const char* title, const char* about, json run) {
    run["id"] = id;
    run["title"] = title;
    run["about"] = about;
    return run;
  };
  json figma = entry("figma-token", "Figma", "Макеты и стили из файлов Figma по ссылке",
                     npx("figma-developer-mcp@0.13.2", {"--stdio"}));
  // Token entries also name the environment variable the token is handed in and a page for making
  // one; parse_entry reads these into auth, token_env and help_url.
  figma["auth"] = "token";
  figma["tokenEnv"] = "FIGMA_API_KEY";
  figma["help"] = "https://help.figma.com/hc/articles/8085703771159";
  json github = entry("github", "GitHub", "Репозитории, задачи и запросы на слияние",
                      npx("@modelcontextprotocol/server-github@2025.4.8"));
  github["auth"] = "token";
  github["tokenEnv"] = "GITHUB_PERSONAL_ACCESS_TOKEN";
  github["help"] = "https://github.com/settings/tokens";
  return json::array({
      figma,
      entry("playwright", "Браузер", "Открывает страницы, нажимает и делает снимки экрана",
            npx("@playwright/mcp@0.0.86")),
      entry("context7", "Context7", "Свежая документация библиотек и фреймворков",
            npx("@upstash/context7-mcp@4.1.1")),
      github,
  });
}

// Gives nothing when the item is not an object or lacks an id or a command. Args and env values
// that are not strings are skipped without notice, and a missing title falls back to the id. Any
// auth other than "token" is cleared, so later code only has to compare with "token".
std::optional<ConnectorEntry> parse_entry(const json& j) {
  if (!j.is_object()) return std::nullopt;
  // Positional: the order must follow ConnectorEntry's fields. The {} stands for command, which is
  // filled in below.
  ConnectorEntry e{text_field(j, "id"),   text_field(j, "title"),    text_field(j, "about"), {},
                   text_field(j, "auth"), text_field(j, "tokenEnv"), text_field(j, "help")};
  e.command.command = text_field(j, "command");
  if (e.id.empty() || e.command.command.empty()) return std::nullopt;
  if (e.title.empty()) e.title = e.id;
  if (j.contains("args") && j["args"].is_array()) {
    for (const json& a : j["args"]) {
      if (a.is_string()) e.command.args.push_back(a);
    }
  }
  if (j.contains("env") && j["env"].is_object()) {
    for (const auto& [k, v] : j["env"].items()) {
      if (v.is_string()) e.command.env[k] = v;
    }
  }
  if (e.auth != "token") e.auth.clear();
  return e;
}

// The model's tool names allow letters, digits, "_" and "-".
std::string name_part(const std::string& s) {
  std::string out;
  // Every other byte becomes "_", each byte of a multi-byte UTF-8 character included, so "my.srv"
  // becomes "my_srv"; different ids can map to the same name part.
  for (char c : s)
    out += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
  return out;
}

// Works like a PATH lookup: a command with a "/" is tested directly for execute permission,
// otherwise each PATH directory is tried in order. Without PATH it tries /usr/bin and /bin.
bool on_path(const std::string& command) {
  if (command.find('/') != std::string::npos) return ::access(command.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t at = 0;
  // The `<=` lets the last segment be read. Empty segments, from "::" or a trailing ":", are
  // skipped rather than taken as the current folder. For "a:b": "a", then "b", then at becomes 4
  // and the loop ends.
  while (at <= dirs.size()) {
    std::size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(at, end - at);
    if (!dir.empty() && ::access((dir + "/" + command).c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

// The keychain key of a connector's token, for example "connector.x" for id "x".
std::string token_key(const std::string& id) { return "connector." + id; }

}  // namespace

Connectors::Connectors(fs::path data, NativeServices& native, ConnectorLimits limits)
    : data_(std::move(data)), native_(native), limits_(limits) {}

// Seeds the file with the shipped list only when it does not exist; a failed write is only logged.
// The file is read again on every call, so the user's edits show without a restart. When an id
// repeats, the first item with it wins.
std::vector<ConnectorEntry> Connectors::catalogue() {
  const fs::path file = data_ / kCatalogue;
  std::error_code ec;
  if (!fs::exists(file, ec)) {
    Status written = write_json_atomic(file, {{"items", shipped()}});
    if (!written.ok()) log_line("коннекторы: " + written.error());
  }
  json stored = read_json_or(file, json::object());
  // A file that is not an object or has no "items" falls back to the shipped list; "items" that is
  // not an array gives an empty catalogue.
  const json& list = stored.is_object() && stored.contains("items") ? stored["items"] : shipped();
  std::vector<ConnectorEntry> out;
  if (!list.is_array()) return out;
  for (const json& j : list) {
    auto e = parse_entry(j);
    bool seen = false;
    for (const auto& o : out) seen = seen || (e && o.id == e->id);
    if (e && !seen) out.push_back(*e);
  }
  return out;
}

// Reads the whole catalogue from disk on each call, then searches it in order.
std::optional<ConnectorEntry> Connectors::entry(const std::string& id) {
  for (auto& e : catalogue()) {
    if (e.id == id) return e;
  }
  return std::nullopt;
}

// A missing or malformed state file means nothing is on; ids that are not strings are ignored.
std::set<std::string> Connectors::enabled() {
  json state = read_json_or(data_ / kState, json::object());
  std::set<std::string> out;
  if (state.is_object() && state.contains("on") && state["on"].is_array()) {
    for (const json& id : state["on"]) {
      if (id.is_string()) out.insert(id.get<std::string>());
    }
  }
  return out;
}

// A token counts only when the secret call succeeds and returns a non-empty string; each call asks
// the native side again.
bool Connectors::has_token(const std::string& id) {
  auto got = native_.call("secret.get", {{"key", token_key(id)}});
  return got.ok() && got.value().is_string() && !got.value().get<std::string>().empty();
}

// Checks in order: off, a missing token ("needs"), a command not found on PATH (a note naming it),
// a remembered failed start, then "ready". Only the failed_ lookup holds the lock; the keychain
// and PATH checks run outside it.
std::string Connectors::state_of(const ConnectorEntry& e, bool on) {
  if (!on) return "off";
  if (e.auth == "token" && !has_token(e.id)) return "needs";
  if (!on_path(e.command.command)) return "Нет команды «" + e.command.command + "» — нужен Node.js";
  std::lock_guard lock(mutex_);
  if (auto it = failed_.find(e.id); it != failed_.end()) return "Не запускается";
  return "ready";
}

// Each entry can cost two keychain calls (for "has" and in state_of) plus a PATH scan. "help" only
// says whether a page exists, and the address itself is not sent. auth is added only for token
// entries.
json Connectors::items() {
  json out = json::array();
  auto on = enabled();
  for (const auto& e : catalogue()) {
    bool is_on = on.count(e.id) > 0;
    json item = {{"id", e.id},
                 {"title", e.title},
                 {"about", e.about},
                 {"on", is_on},
                 {"has", e.auth == "token" && has_token(e.id)},
                 {"state", state_of(e, is_on)},
                 {"help", !e.help_url.empty()}};
    if (!e.auth.empty()) item["auth"] = e.auth;
    out.push_back(item);
  }
  return out;
}

// Checks the id before locking, then reads, changes and rewrites the whole set under mutex_, so
// two set_on calls cannot lose each other's change. Switching either way clears the remembered
// failure, so the sheet shows a fresh state.
Status Connectors::set_on(const std::string& id, bool on) {
  if (!entry(id)) return fail("Нет такого коннектора");
  std::lock_guard lock(mutex_);
  auto ids = enabled();
  if (on) ids.insert(id);
  else ids.erase(id);
  failed_.erase(id);
  json list = json::array();
  for (const auto& i : ids) list.push_back(i);
  return write_json_atomic(data_ / kState, {{"on", list}});
}

// The token goes only to the native secret.set call; a failure returns the native error inside the
// user's note.
Status Connectors::store_token(const std::string& id, const std::string& token) {
  auto stored = native_.call("secret.set", {{"key", token_key(id)}, {"value", token}});
  if (!stored.ok()) return fail("Токен не сохранился: " + stored.error());
  return {};
}

Status Connectors::forget_token(const std::string& id) {
  auto gone = native_.call("secret.delete", {{"key", token_key(id)}});
  if (!gone.ok()) return fail("Токен не удалён: " + gone.error());
  return {};
}

// Copies the entry's command and, for a token entry, puts the token in its environment under
// token_env. A missing or empty token fails the whole command. With token_env empty the token is
// required but not passed on.
Result<McpCommand> Connectors::command_for(const ConnectorEntry& e) {
  McpCommand command = e.command;
  if (e.auth == "token") {
    auto got = native_.call("secret.get", {{"key", token_key(e.id)}});
    if (!got.ok() || !got.value().is_string() || got.value().get<std::string>().empty())
      return fail("Коннектор «" + e.title + "»: нужен токен");
    // Handed to the server alone: never in the conversation, the log or the model's tools.
    if (!e.token_env.empty()) command.env[e.token_env] = got.value().get<std::string>();
  }
  return command;
}

// Starts a server just for this check, lists its tools within limits_.start, and records the
// result in failed_, so the sheet's state follows the last check. On success the note has the tool
// count and the names joined by ", " and cut to 300 characters.
Result<std::string> Connectors::check(const std::string& id) {
  auto e = entry(id);
  if (!e) return fail("Нет такого коннектора");
  auto command = command_for(*e);
  if (!command.ok()) return fail(command.error());
  McpServer server(e->title);
  auto started = server.start(command.value(), limits_.start);
  // A start failure is carried into `tools`, so one branch below handles both kinds of failure.
  auto tools = started.ok() ? server.list_tools(limits_.start) : fail(started.error());
  std::lock_guard lock(mutex_);
  if (!tools.ok()) {
    failed_[id] = tools.error();
    return fail(tools.error());
  }
  failed_.erase(id);
  std::string names;
  for (const json& t : tools.value()) {
    if (t.is_object() && t.contains("name") && t["name"].is_string())
      names += (names.empty() ? "" : ", ") + t["name"].get<std::string>();
  }
  return "Соединение работает: инструментов " + std::to_string(tools.value().size()) +
         (names.empty() ? "" : " (" + zr::utf8_cut_chars(names, 300) + ")");
}

// Starts nothing for entries that are off or lack a token, or once stop is set. Each server that
// starts and lists its tools is kept, and each of its tools stores the server's index. A failure
// goes both to the session, for the task to report, and to failed_, but not when a stop caused it.
std::unique_ptr<ConnectorSession> Connectors::open(StopSignal& stop) {
  auto session = std::make_unique<ConnectorSession>();
  session->limits_ = limits_;
  auto on = enabled();
  for (const auto& e : catalogue()) {
    if (!on.count(e.id) || stop.stopped()) continue;
    if (e.auth == "token" && !has_token(e.id)) continue;  // "needs": the sheet says so
    auto command = command_for(e);
    auto server = std::make_unique<McpServer>(e.title);
    Status started =
        command.ok() ? server->start(command.value(), limits_.start, &stop) : fail(command.error());
    auto tools = started.ok() ? server->list_tools(limits_.start, &stop) : fail(started.error());
    if (!tools.ok()) {
      if (!stop.stopped()) {
        session->failures_.push_back({e.id, tools.error()});
        std::lock_guard lock(mutex_);
        failed_[e.id] = tools.error();
      }
      continue;
    }
    {
      std::lock_guard lock(mutex_);
      failed_.erase(e.id);
    }
    // Taken before the pushes below, so it is this server's position in servers_ and titles_.
    const std::size_t index = session->servers_.size();
    for (const json& t : tools.value()) {
      if (!t.is_object() || !t.contains("name") || !t["name"].is_string()) continue;
      ConnectorTool tool;
      tool.tool = t["name"];
      // For example, id "a.b" and tool "get" give "a_b__get".
      tool.name = name_part(e.id) + "__" + name_part(tool.tool);
      tool.server = index;
      const json* notes =
          t.contains("annotations") && t["annotations"].is_object() ? &t["annotations"] : nullptr;
      // Only an explicit true counts; a missing hint or any other value leaves the tool marked as
      // one that may change things.
      tool.read_only = notes && notes->contains("readOnlyHint") && (*notes)["readOnlyHint"] == true;
      // A missing or non-object schema becomes an empty object schema, so every definition has
      // parameters.
      json schema = t.contains("inputSchema") && t["inputSchema"].is_object()
                        ? t["inputSchema"]
                        : json{{"type", "object"}, {"properties", json::object()}};
      tool.definition = {{"type", "function"},
                         {"function",
                          {{"name", tool.name},
                           {"description", "[" + e.title + "] " + text_field(t, "description")},
                           {"parameters", schema}}}};
      session->tools_.push_back(std::move(tool));
    }
    session->servers_.push_back(std::move(server));
    session->titles_.push_back(e.title);
  }
  return session;
}

// Searches by the prefixed name in order; the pointer points into tools_, which open() fills and
// later code only reads.
const ConnectorTool* ConnectorSession::find(const std::string& name) const {
  for (const auto& t : tools_) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

// Finds the server by the tool's index (at() throws on a bad one) and refuses once that server has
// stopped. Text parts are joined with newlines, and other parts show as their type in brackets. A
// result without a content array is returned as its JSON dump. isError turns the text into a
// failure, with a default text when it is empty.
Result<std::string> ConnectorSession::call(const ConnectorTool& tool, const json& args,
                                           StopSignal& stop) {
  McpServer& server = *servers_.at(tool.server);
  if (!server.running()) return fail("Коннектор «" + titles_.at(tool.server) + "» уже остановлен");
  auto result = server.call_tool(tool.tool, args, limits_.call, &stop);
  if (!result.ok()) return fail(result.error());
  const json& r = result.value();
  std::string text;
  if (r.is_object() && r.contains("content") && r["content"].is_array()) {
    for (const json& part : r["content"]) {
      if (!part.is_object()) continue;
      std::string piece = part.value("type", "") == "text"
                              ? text_field(part, "text")
                              : "[" + part.value("type", std::string("данные")) + "]";
      text += (text.empty() ? "" : "\n") + piece;
    }
  } else {
    text = r.dump();
  }
  if (r.is_object() && r.value("isError", false))
    return fail(text.empty() ? "инструмент вернул ошибку" : text);
  return text;
}

}  // namespace zhost::agent
