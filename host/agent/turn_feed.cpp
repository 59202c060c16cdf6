/*
 * Reports one conversation's turn both to the window and to the stored conversation. Each event
 * method first appends an entry (kind, text, optional meta) through the workspace's conversation
 * store, where `store` stamps the time. It then sends a window message that `send` tags with this
 * feed's `sid`. Stored entries can differ from the messages: a tool result keeps only its last 16
 * KiB. A failed append is logged only once per feed.
 */
#include "agent/turn_feed.h"

#include "base/log.h"
#include "base/text.h"
#include "core/utf8.h"
#include "workspace/conversations.h"

namespace zhost::agent {
namespace {

// A result is stored for the chat to show again, not for the model; long outputs keep their
// end, where a command's verdict usually is.
constexpr std::size_t kStoredResult = 16 * 1024;

// Keeps the tail and moves the cut forward past UTF-8 continuation bytes (10xxxxxx), so the kept
// text starts on a character. For example, 20000 bytes give a start of 20000 − 16384 = 3616,
// stepping on while byte 3616 continues a character.
std::string stored_text(const std::string& text) {
  if (text.size() <= kStoredResult) return text;
  std::size_t from = text.size() - kStoredResult;
  while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) ++from;
  return "…\n" + text.substr(from);
}

}  // namespace

TurnFeed::TurnFeed(Outbox& out, Workspace& workspace, std::string project_id, std::string sid)
    : out_(out), workspace_(workspace), project_id_(std::move(project_id)), sid_(std::move(sid)) {}

void TurnFeed::send(json message) {
  message["sid"] = sid_;
  out_.send(message);
}

void TurnFeed::store(json entry) {
  entry["ts"] = iso_now();
  Status stored = workspace_.conversations().append(project_id_, sid_, std::move(entry));
  // `store_failed_` is never cleared, so after the first failure later failures of this feed go
  // unlogged.
  if (!stored.ok() && !store_failed_) {
    store_failed_ = true;  // said once: a deleted conversation fails every later append too
    log_line("agent: conversation " + sid_ + " not stored: " + stored.error());
  }
}

void TurnFeed::user(const std::string& text, const json& fields,
                    const std::vector<std::string>& taken) {
  std::string ts = iso_now();
  json entry = {{"kind", "user"}, {"text", text}};
  if (!fields.empty()) entry["meta"] = fields;
  store(std::move(entry));
  // `update` overwrites any `type`, `text` or `ts` that `fields` carried, so those keys always
  // describe this message.
  json message = fields;
  message.update({{"type", "user"}, {"text", text}, {"ts", ts}});
  if (!taken.empty()) message["taken"] = taken;
  send(std::move(message));
}

void TurnFeed::card(const std::string& kind, json message) {
  // The whole message goes into `meta` with empty text, so the stored entry holds everything the
  // card showed.
  store({{"kind", kind}, {"text", ""}, {"meta", message}});
  send(std::move(message));
}

void TurnFeed::thought(const std::string& text) {
  store({{"kind", "thought"}, {"text", text}});
  send({{"type", "thought"}, {"text", text}});
}

void TurnFeed::final(const std::string& text) {
  std::string ts = iso_now();
  store({{"kind", "final"}, {"text", text}});
  send({{"type", "final"}, {"text", text}, {"ts", ts}});
}

void TurnFeed::error(const std::string& text, bool retry) {
  json entry = {{"kind", "error"}, {"text", text}};
  json message = {{"type", "error"}, {"text", text}};
  if (retry) {
    entry["meta"] = {{"retry", true}};
    message["retry"] = true;
  }
  store(std::move(entry));
  send(std::move(message));
}

void TurnFeed::denied(const std::string& text) {
  store({{"kind", "denied"}, {"text", text}});
  send({{"type", "denied"}, {"text", text}});
}

void TurnFeed::step(const std::string& tool, const json& args) {
  store({{"kind", "tool"},
         {"text", tool + " " + args.dump()},
         {"meta", {{"tool", tool}, {"args", args}}}});
  send({{"type", "step"}, {"tool", tool}, {"args", args}});
}

void TurnFeed::step_done(const ToolResult& result, const std::string& tool, const json& args) {
  // The text is cleaned to valid UTF-8 before it goes into JSON. The window gets all of it, while
  // the stored entry gets only the tail from `stored_text`.
  std::string text = zr::valid_utf8(result.text);
  json meta = {{"ok", result.ok}};
  json message = {
      {"type", "stepDone"}, {"ok", result.ok}, {"text", text}, {"tool", tool}, {"args", args}};
  // Stats and diff are only present for a result that changed a file, and they are copied into
  // both the stored meta and the message.
  if (result.change) {
    json stats = {{"added", result.change->added}, {"removed", result.change->removed}};
    meta["stats"] = stats;
    meta["diff"] = result.change->diff;
    message["stats"] = stats;
    message["diff"] = result.change->diff;
  }
  store({{"kind", "result"}, {"text", stored_text(text)}, {"meta", meta}});
  send(std::move(message));
}

}  // namespace zhost::agent
