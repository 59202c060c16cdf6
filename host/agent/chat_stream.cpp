/*
 * Parses the data of each streamed event as JSON and folds it into reply_. "[DONE]" marks the end,
 * an error in the stream becomes a failure text, and usage and finish_reason are recorded. The
 * first choice's delta goes to take_delta. Answer and reasoning text reach emit, which appends
 * them to the reply and hands them to the sink at once. Tool-call fragments are matched to calls
 * through call_index_, which runs parallel to reply_.calls. finish must be called at the end to
 * release text that ThinkSplitter held back.
 */
#include "agent/chat_stream.h"

#include <algorithm>

#include "base/fields.h"

namespace zhost::agent {
namespace {

using nlohmann::json;

constexpr const char* kTooLong = "Ответ модели слишком длинный — прервал его.";

}  // namespace

std::optional<std::string> ChatStream::take(std::string_view data) {
  if (data == "[DONE]") {
    done_ = true;
    return std::nullopt;
  }
  // With exceptions off, malformed JSON yields a discarded value; it is not an object, so it
  // counts as skipped.
  json chunk = json::parse(data, nullptr, false);
  if (!chunk.is_object()) {
    ++skipped_;
    return std::nullopt;
  }
  if (auto err = chunk.find("error"); err != chunk.end() && !err->is_null()) {
    // An object error gives its message; any other value is dumped. An empty message also falls
    // back to the dump.
    std::string text = err->is_object() ? text_field(*err, "message") : err->dump();
    return "Модель сообщила об ошибке: " + (text.empty() ? err->dump() : text);
  }
  // Each usage chunk replaces the earlier one, and missing counts become 0.
  if (auto usage = chunk.find("usage"); usage != chunk.end() && usage->is_object()) {
    TokenUsage u;
    u.prompt = usage->value("prompt_tokens", 0LL);
    u.completion = usage->value("completion_tokens", 0LL);
    reply_.usage = u;
  }
  auto choices = chunk.find("choices");
  // Chunks without choices, such as usage-only ones, end here without counting as skipped.
  if (choices == chunk.end() || !choices->is_array() || choices->empty()) return std::nullopt;
  const json& choice = choices->front();
  if (!choice.is_object()) {
    ++skipped_;
    return std::nullopt;
  }
  // An empty finish_reason leaves an earlier one in place.
  if (std::string finish = text_field(choice, "finish_reason"); !finish.empty()) {
    reply_.finish_reason = finish;
  }
  auto delta = choice.find("delta");
  if (delta == choice.end() || !delta->is_object()) return std::nullopt;
  return take_delta(*delta);
}

std::optional<std::string> ChatStream::take_delta(const json& delta) {
  std::string reasoning = text_field(delta, "reasoning_content");
  if (reasoning.empty()) reasoning = text_field(delta, "reasoning");
  // Explicit reasoning fields go straight to emit. Content goes through think_.feed, which may
  // split tagged thinking out of the answer.
  if (!reasoning.empty()) emit({{}, std::move(reasoning)});
  if (std::string content = text_field(delta, "content"); !content.empty())
    emit(think_.feed(content));
  // The limit is checked after appending, so the text may pass kMaxText by one delta. Returning
  // here also skips this delta's tool calls.
  if (reply_.content.size() + reply_.reasoning.size() > kMaxText) return kTooLong;

  auto calls = delta.find("tool_calls");
  if (calls == delta.end() || !calls->is_array()) return std::nullopt;
  for (const json& part : *calls) {
    if (!part.is_object()) {
      ++skipped_;
      continue;
    }
    // Fragments of one call share its index; servers that send whole calls may leave it out.
    long long index = part.contains("index") && part["index"].is_number_integer()
                          ? part["index"].get<long long>()
                          : static_cast<long long>(call_index_.size());
    std::string id = text_field(part, "id");
    auto at = std::find(call_index_.begin(), call_index_.end(), index);
    // A new call starts when the index is unseen, or when the same index arrives with a different
    // non-empty id.
    if (at == call_index_.end() ||
        (!id.empty() && !reply_.calls[at - call_index_.begin()].id.empty() &&
         reply_.calls[at - call_index_.begin()].id != id)) {
      // The check runs before adding, so at most kMaxCalls (32) calls are kept.
      if (reply_.calls.size() >= kMaxCalls)
        return "Модель вызвала слишком много инструментов разом.";
      call_index_.push_back(index);
      reply_.calls.push_back({});
      at = call_index_.end() - 1;
    }
    ToolCall& call = reply_.calls[at - call_index_.begin()];
    if (!id.empty()) call.id = id;
    if (auto fn = part.find("function"); fn != part.end() && fn->is_object()) {
      // The name and the arguments are appended, because a stream splits them across fragments.
      call.name += text_field(*fn, "name");
      if (auto args = fn->find("arguments"); args != fn->end()) {
        // Some servers send the arguments as an object instead of JSON text.
        call.arguments += args->is_string() ? args->get<std::string>() : args->dump();
      }
    }
    // Arguments are capped per call at the same kMaxText.
    if (call.arguments.size() > kMaxText) return kTooLong;
  }
  return std::nullopt;
}

void ChatStream::finish() { emit(think_.finish()); }

void ChatStream::emit(const ThinkSplitter::Pieces& pieces) {
  if (!pieces.reasoning.empty()) {
    reply_.reasoning += pieces.reasoning;
    if (sink_.reasoning) sink_.reasoning(pieces.reasoning);
  }
  if (!pieces.answer.empty()) {
    reply_.content += pieces.answer;
    if (sink_.content) sink_.content(pieces.answer);
  }
}

}  // namespace zhost::agent
