#pragma once
// A client of any OpenAI-compatible chat-completions server: the streamed answer with tool calls,
// and the list of models the server offers. Cancelled at once through the turn's StopSignal.

#include <optional>
#include <string>
#include <vector>

#include "agent/chat_stream.h"
#include "agent/stop_signal.h"
#include "base/module.h"

namespace zhost::agent {

struct ModelEndpoint {
  std::string base_url;  // up to and including the version, e.g. http://127.0.0.1:11434/v1
  std::string model;     // empty: the first model the server lists
  std::string key;       // sent as a bearer token when not empty; never logged
};

struct ModelInfo {
  std::string id;
  std::optional<long long> context_limit;  // tokens, when the server tells
};

// Streams one completion of `body` (messages, tools…; `model` and `stream` are filled in).
// The answer and reasoning reach `sink` as they arrive. A stopped request fails with
// kRequestStopped.
Result<ModelReply> stream_chat(const ModelEndpoint& endpoint, json body, ChatStream::Sink sink,
                               StopSignal& stop);

// The models the server offers, in its order.
Result<std::vector<ModelInfo>> list_models(const ModelEndpoint& endpoint);

// The text of a recording, by the server's speech model (`/audio/transcriptions`, the file sent
// as multipart form data). A server without that endpoint fails with kNoTranscriptions.
Result<std::string> transcribe(const ModelEndpoint& endpoint, const std::string& wav,
                               const std::string& model);

inline constexpr const char* kNoTranscriptions =
    "Сервер моделей не умеет расшифровывать речь: у него нет /audio/transcriptions. Подключите "
    "сервер с моделью распознавания речи или напечатайте задачу.";

inline constexpr const char* kRequestStopped = "запрос к модели остановлен";

// Whether the key may go to this address: only over https, or to this computer itself, so it
// never crosses a network in the clear.
bool key_allowed(const std::string& base_url);

// How to connect a model, said whenever none answers.
std::string connect_model_hint();

}  // namespace zhost::agent
