#pragma once
// What a turn says and keeps: every message goes to the window with the conversation's `sid`,
// and every part of the turn that `restore` must show again is appended to the stored
// conversation at once, so a host killed mid-turn loses nothing already shown.

#include <string>
#include <vector>

#include "agent/tool_result.h"
#include "base/module.h"

namespace zhost::agent {

class TurnFeed {
 public:
  TurnFeed(Outbox& out, Workspace& workspace, std::string project_id, std::string sid);

  // `fields`: the message's `files` and `attach`, kept in the entry's `meta` as well. `taken`:
  // the ids under which the page showed this text as waiting to be taken; it is taken now.
  void user(const std::string& text, const json& fields = json::object(),
            const std::vector<std::string>& taken = {});
  void delta(const std::string& piece) { send({{"type", "delta"}, {"text", piece}}); }
  void reasoning(const std::string& piece) { send({{"type", "reasoning"}, {"text", piece}}); }
  void thought(const std::string& text);
  void final(const std::string& text);
  // An error that ends the turn. `retry`: the model could not be reached or answered nothing
  // usable, so sending the same task again may succeed (the chat offers "Повторить").
  void error(const std::string& text, bool retry = false);
  // A refused action (the tool's name) or the stopped turn ("Задача прервана").
  void denied(const std::string& text);

  void step(const std::string& tool, const json& args);
  void step_out(const std::string& text) { send({{"type", "stepOut"}, {"text", text}}); }
  void step_done(const ToolResult& result, const std::string& tool, const json& args);

  // A plan card, a subtask record or the plan's questions: sent, and stored whole under `kind`
  // so the chat rebuilds it from the stored conversation.
  void card(const std::string& kind, json message);

  // Sends a message of this conversation without storing it.
  void send(json message);
  const std::string& sid() const { return sid_; }

 private:
  void store(json entry);

  Outbox& out_;
  Workspace& workspace_;
  std::string project_id_;
  std::string sid_;
  bool store_failed_ = false;
};

}  // namespace zhost::agent
