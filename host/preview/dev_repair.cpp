/*
 * Holds the repair-attempt state machine and builds the repair task's texts. failed, refused,
 * ended and reset share armed_ and active_: one attempt per reset, and ticket comparison discards
 * outcomes of attempts no longer awaited. log_tail strips terminal control sequences and trims the
 * log to a bounded ending.
 */
#include "preview/dev_repair.h"

namespace zhost::preview {
namespace {

// Matches UTF-8 continuation bytes (10xxxxxx), which can never start a character.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The log as a terminal would leave it readable: no escape sequences, no control characters but
// line breaks and tabs, "\r\n" as "\n".
std::string plain(std::string_view log) {
  std::string out;
  out.reserve(log.size());
  for (std::size_t i = 0; i < log.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(log[i]);
    if (c == 0x1b) {
      // A lone ESC at the very end is dropped.
      if (i + 1 >= log.size()) break;
      const char kind = log[++i];
      if (kind == '[') {  // CSI: parameters and intermediates up to a final byte
        while (i + 1 < log.size() && (log[i + 1] < 0x40 || log[i + 1] > 0x7e)) ++i;
        ++i;
      } else if (kind == ']') {  // OSC: up to BEL or ESC backslash
        while (i + 1 < log.size() && log[i + 1] != '\a' && log[i + 1] != 0x1b) ++i;
        ++i;
        // A terminating ESC is skipped together with the byte after it, the backslash of ESC
        // backslash.
        if (i < log.size() && log[i] == 0x1b) ++i;
      }
      continue;
    }
    // Dropping every '\r' turns "\r\n" into "\n".
    if (c < 0x20 && c != '\n' && c != '\t') continue;
    if (c == 0x7f) continue;
    out += static_cast<char>(c);
  }
  return out;
}

}  // namespace

std::optional<RepairRules::Ticket> RepairRules::failed() {
  if (!armed_ || active_) return std::nullopt;
  armed_ = false;
  // Tickets start at 1 and only grow, so a ticket from before a reset never matches a later
  // attempt.
  active_ = ++last_;
  return active_;
}

void RepairRules::refused(Ticket ticket) {
  // armed_ stays false, so no further attempt is made until reset.
  if (active_ == ticket) active_.reset();
}

RepairRules::After RepairRules::ended(Ticket ticket, bool stopped) {
  // A mismatch means a reset or refusal has already dropped this attempt.
  if (active_ != ticket) return After::nothing;
  active_.reset();
  return stopped ? After::fail : After::restart;
}

void RepairRules::reset() {
  armed_ = true;
  active_.reset();
}

RepairTask repair_task(const std::string& command, int code, std::string_view log) {
  return {"Предпросмотр не запускается: команда «" + command + "» завершилась с кодом " +
              std::to_string(code) +
              ". Найди причину по журналу сервера и исправь проект, чтобы сервер разработки "
              "запускался. Сам сервер не запускай: предпросмотр перезапустит его, когда ты "
              "закончишь.\n\nКонец журнала сервера:",
          log_tail(log)};
}

std::string fixing_text(const std::string& command, int code) {
  return "«" + command + "» завершилась с кодом " + std::to_string(code) +
         ". Агент ищет причину — ход работы виден в чате.";
}

std::string log_tail(std::string_view log, std::size_t lines, std::size_t bytes) {
  std::string text = plain(log);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t'))
    text.pop_back();
  std::size_t from = 0;
  // Each step moves `end` to the previous newline. For "a\nb\nc" with 2 lines: from becomes 4,
  // then 2, giving "b\nc". Fewer lines than asked leaves from at 0.
  for (std::size_t n = 0, end = text.size(); n < lines && end > 0; ++n) {
    const std::size_t nl = text.rfind('\n', end - 1);
    if (nl == std::string::npos) {
      from = 0;
      break;
    }
    from = nl + 1;
    end = nl;
  }
  if (text.size() - from > bytes) {
    from = text.size() - bytes;
    // At the next line start when one is near, never inside a character.
    const std::size_t nl = text.find('\n', from);
    // A newline within 200 bytes of the cut is used as the start. Otherwise the start moves past
    // continuation bytes onto a character boundary.
    if (nl != std::string::npos && nl - from < 200) {
      from = nl + 1;
    } else {
      while (from < text.size() && continuation(text[from])) ++from;
    }
  }
  return text.substr(from);
}

}  // namespace zhost::preview
