/*
 * Rebuilds the chat messages a model expects from stored entries {kind, text, meta}. Each user
 * entry opens a task, thoughts and finals gather into assistant text, tool entries become
 * assistant messages with numbered tool_calls, and results answer the open call as tool messages.
 * Whole tasks are then dropped from the front to fit a character budget. compact_results can later
 * shorten long tool results in the finished messages, and context_parts measures each part in
 * characters for display.
 */
#include "agent/model_history.h"

#include <deque>
#include <optional>

#include "base/fields.h"
#include "core/utf8.h"

namespace zhost::agent {
namespace {

// Name and arguments of a stored tool entry; older entries keep them only in the text.
std::pair<std::string, json> stored_call(const json& entry) {
  // `meta.tool` wins. Otherwise the text is split at its first space, so "read_file
  // {\"path\":\"a\"}" gives ("read_file", {path:"a"}). Text with no space becomes the name with
  // empty arguments, and arguments that do not parse to an object become {}.
  const json meta = entry.value("meta", json::object());
  if (meta.is_object() && meta.contains("tool") && meta["tool"].is_string()) {
    json args = meta.value("args", json::object());
    return {meta["tool"].get<std::string>(), args.is_object() ? args : json::object()};
  }
  std::string text = text_field(entry, "text");
  auto space = text.find(' ');
  json args = space == std::string::npos ? json::object()
                                         : json::parse(text.substr(space + 1), nullptr, false);
  return {text.substr(0, space), args.is_object() ? args : json::object()};
}

using Task = std::vector<json>;

// Counts bytes of serialized JSON, the same measure compact_results uses.
std::size_t size_of(const Task& task) {
  std::size_t n = 0;
  for (const json& m : task) n += m.dump(-1, ' ', false, json::error_handler_t::replace).size();
  return n;
}

}  // namespace

ModelHistory history_messages(const json& entries, std::size_t max_chars) {
  std::deque<Task> tasks;
  std::string pending_text;  // a thought waiting to go with the next call
  int next_id = 0;
  std::optional<std::string> open_call;  // a tool entry still waiting for its result
  // Each tool_call must be answered by a tool message with its id before the conversation moves
  // on. A call cut off by a new entry gets the "not finished" text instead.
  auto close_call = [&](const std::string& content) {
    if (!open_call) return;
    tasks.back().push_back({{"role", "tool"}, {"tool_call_id", *open_call}, {"content", content}});
    open_call.reset();
  };
  auto flush_text = [&] {
    if (pending_text.empty()) return;
    tasks.back().push_back({{"role", "assistant"}, {"content", pending_text}});
    pending_text.clear();
  };
  for (const json& entry : entries.is_array() ? entries : json::array()) {
    if (!entry.is_object()) continue;
    std::string kind = text_field(entry, "kind");
    std::string text = text_field(entry, "text");
    if (kind == "user") {
      close_call("не завершено — ход прервался");
      // Leftover thought text closes the previous task before the new one opens. The guard keeps
      // tasks.back() off an empty deque.
      if (!tasks.empty()) flush_text();
      tasks.push_back({});
      tasks.back().push_back({{"role", "user"}, {"content", text}});
      continue;
    }
    if (tasks.empty()) continue;  // nothing belongs to the model before the first task
    if (kind == "thought" || kind == "final") {
      close_call("не завершено — ход прервался");
      // Consecutive texts join with a blank line: thought "A" then thought "B" then a tool entry
      // give one assistant message with content "A\n\nB" and the call. A final is sent out at once
      // instead of waiting for a call.
      if (!pending_text.empty()) pending_text += "\n\n";
      pending_text += text;
      if (kind == "final") flush_text();
    } else if (kind == "tool") {
      close_call("не завершено — ход прервался");
      auto [name, args] = stored_call(entry);
      // Ids run call_1, call_2 and so on across all tasks, so they stay unique even after early
      // tasks are trimmed.
      std::string id = "call_" + std::to_string(++next_id);
      json call = {{"id", id},
                   {"type", "function"},
                   {"function", {{"name", name}, {"arguments", args.dump()}}}};
      json message = {{"role", "assistant"}, {"content", pending_text}, {"tool_calls", {call}}};
      pending_text.clear();
      tasks.back().push_back(std::move(message));
      open_call = id;
    } else if (kind == "result") {
      // A result with no open call is dropped, since close_call does nothing then.
      close_call(text);
    }
  }
  close_call("не завершено — ход прервался");
  if (!tasks.empty()) flush_text();

  ModelHistory out;
  std::size_t total = 0;
  for (const Task& t : tasks) total += size_of(t);
  // Example: tasks of 500, 300 and 400 with max_chars 800 total 1200, so the first is dropped,
  // leaving 700, and `trimmed` becomes true. A last task larger than max_chars is still kept
  // whole.
  while (tasks.size() > 1 && total > max_chars) {
    total -= size_of(tasks.front());
    tasks.pop_front();
    out.trimmed = true;
  }
  for (Task& t : tasks) {
    for (json& m : t) out.messages.push_back(std::move(m));
  }
  return out;
}

// Walks from the oldest message and returns as soon as the total fits. Only tool messages over 400
// bytes are cut, each to a UTF-8-safe prefix plus a note. If every result has been cut and the
// total is still too large, it returns without reaching the limit.
void compact_results(json& messages, std::size_t max_chars) {
  constexpr std::size_t kKept = 200;
  std::size_t total = 0;
  for (const json& m : messages)
    total += m.dump(-1, ' ', false, json::error_handler_t::replace).size();
  for (json& m : messages) {
    if (total <= max_chars) return;
    if (text_field(m, "role") != "tool") continue;
    std::string content = text_field(m, "content");
    if (content.size() <= 2 * kKept) continue;
    std::string shorter = std::string(zr::utf8_prefix(content, kKept)) +
                          "\n[сокращено, чтобы переписка поместилась в память модели]";
    total -= content.size() - shorter.size();
    m["content"] = shorter;
  }
}

// Sizes are counted in UTF-8 characters, not bytes. A message's serialized tool_calls count toward
// its role, and any role other than user or tool counts as the agent's answers. Parts of zero size
// are left out.
json context_parts(const std::string& system, const json& tools, const json& messages) {
  std::size_t user = 0, answers = 0, results = 0;
  for (const json& m : messages) {
    std::string role = text_field(m, "role");
    std::size_t n = zr::utf8_char_count(text_field(m, "content"));
    if (m.contains("tool_calls")) n += zr::utf8_char_count(m["tool_calls"].dump());
    (role == "user" ? user : role == "tool" ? results : answers) += n;
  }
  json parts = json::array();
  auto add = [&](const char* label, std::size_t chars) {
    if (chars > 0) parts.push_back({{"label", label}, {"chars", chars}});
  };
  add("Инструкции агента", zr::utf8_char_count(system));
  add("Описание инструментов", zr::utf8_char_count(tools.dump()));
  add("Ваши сообщения", user);
  add("Ответы и действия агента", answers);
  add("Результаты инструментов", results);
  return parts;
}

}  // namespace zhost::agent
