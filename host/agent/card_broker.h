#pragma once
// Cards on which a turn waits for the user (permission and question cards): the turn shows one
// and waits; the window's `cardReply` wakes it; a stop ends the wait. Cards still waiting can be
// shown again when the user comes back to their conversation.

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "agent/stop_signal.h"
#include "base/module.h"

namespace zhost::agent {

struct CardReply {
  std::string choice;    // "allow", "allowRun", "deny", "answer" or a choice id of the card
  std::string feedback;  // the reason of a refusal, may be empty
  json answers;          // question cards: answers by question id
  bool written = false;  // the feedback is a message the user wrote instead of answering
};

class CardBroker {
 public:
  // Registers a card (its message, with `id` and `sid`) before it is sent.
  void open(const json& card);
  // Waits for the reply to an open card; nothing when `stop` fired first. The card is closed
  // either way.
  std::optional<CardReply> wait(const std::string& id, StopSignal& stop);
  // A `cardReply` from the window; false when no card with that id waits.
  bool deliver(const json& reply);
  // Answers every card of a conversation as `reply` (used when the user writes while a card
  // waits). Returns the ids answered.
  std::vector<std::string> answer_all(const std::string& sid, const CardReply& reply);
  // The waiting cards of a conversation, as they were sent.
  std::vector<json> waiting(const std::string& sid) const;

 private:
  struct Card {
    json message;
    std::optional<CardReply> reply;
  };
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Card> cards_;
};

}  // namespace zhost::agent
