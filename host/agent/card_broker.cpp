/*
 * Keeps open cards in a map keyed by id, guarded by one mutex, with a condition variable woken
 * whenever a card gets a reply or a stop fires. A turn calls open before sending the card, then
 * wait blocks until deliver or answer_all sets that card's reply, the card is gone, or the stop
 * signal fires. wait then erases the card, and waiting lists the unanswered cards of one
 * conversation.
 */
#include "agent/card_broker.h"

#include "base/fields.h"

namespace zhost::agent {
namespace {}  // namespace

void CardBroker::open(const json& card) {
  std::lock_guard lock(mutex_);
  cards_[text_field(card, "id")] = Card{card, std::nullopt};
}

std::optional<CardReply> CardBroker::wait(const std::string& id, StopSignal& stop) {
  // The hook takes the mutex before notifying, so the wake cannot land between the waiting
  // thread's check of the predicate and its sleep.
  auto hook = stop.on_stop([this] {
    std::lock_guard lock(mutex_);
    changed_.notify_all();
  });
  std::unique_lock lock(mutex_);
  // The wait ends on a stop, on a card that is missing (never opened, or already erased), or on a
  // reply.
  changed_.wait(lock, [&] {
    auto it = cards_.find(id);
    return stop.stopped() || it == cards_.end() || it->second.reply.has_value();
  });
  std::optional<CardReply> reply;
  if (auto it = cards_.find(id); it != cards_.end()) {
    // A stop wins over a reply that arrived at the same moment, so nothing is returned. The card
    // is erased in both cases, so a later deliver for this id returns false.
    if (!stop.stopped()) reply = it->second.reply;
    cards_.erase(it);
  }
  return reply;
}

bool CardBroker::deliver(const json& message) {
  // The page sends the id as text; a number from elsewhere means the same card.
  std::string id = message.contains("id") && message["id"].is_number() ? message["id"].dump()
                                                                       : text_field(message, "id");
  CardReply reply{text_field(message, "choice"), text_field(message, "feedback"),
                  message.contains("answers") && message["answers"].is_object() ? message["answers"]
                                                                                : json::object()};
  std::lock_guard lock(mutex_);
  auto it = cards_.find(id);
  // Only the first reply counts; a repeated cardReply for the same id returns false and leaves the
  // first reply in place.
  if (it == cards_.end() || it->second.reply) return false;
  it->second.reply = std::move(reply);
  changed_.notify_all();
  return true;
}

std::vector<std::string> CardBroker::answer_all(const std::string& sid, const CardReply& reply) {
  std::vector<std::string> ids;
  std::lock_guard lock(mutex_);
  for (auto& [id, card] : cards_) {
    // Cards that already have a reply keep it; only the unanswered cards of this sid get the
    // shared reply.
    if (card.reply || text_field(card.message, "sid") != sid) continue;
    card.reply = reply;
    ids.push_back(id);
  }
  if (!ids.empty()) changed_.notify_all();
  return ids;
}

std::vector<json> CardBroker::waiting(const std::string& sid) const {
  std::vector<json> out;
  std::lock_guard lock(mutex_);
  for (const auto& [id, card] : cards_) {
    if (!card.reply && text_field(card.message, "sid") == sid) out.push_back(card.message);
  }
  return out;
}

}  // namespace zhost::agent
