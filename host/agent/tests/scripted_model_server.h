#pragma once
// A real chat-completions server on 127.0.0.1 for tests: it answers each request with the next
// reply of its script, streamed as server-sent events in the shape such servers use, and
// records what it was asked.
//
// Script: {"models": [{"id", …}], "key": "…", "replies": [reply, …]}. A reply:
//   "content": text or [pieces]   streamed in order
//   "reasoning": text             sent first, as reasoning_content
//   "calls": [{"name", "arguments": object or raw text}]   each split in two fragments
//   "usage": {"prompt_tokens", "completion_tokens"}
//   "status": 500, "error": "…"   an HTTP error instead
//   "stream": false               one whole completion instead of a stream
//   "delayMs": n                  between pieces
//   "hang": true                  after the pieces, keep the stream open until the client goes
// When the script runs out, the reply is "Готово." With "key" set, requests without that
// bearer token get 401. With "transcription": text, /audio/transcriptions answers that text;
// without it that endpoint is missing (404), as on servers that have no speech model.

#include <atomic>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace zhost::agent::testing {

using nlohmann::json;

class ScriptedModelServer {
 public:
  explicit ScriptedModelServer(json script);
  ~ScriptedModelServer();
  ScriptedModelServer(const ScriptedModelServer&) = delete;
  ScriptedModelServer& operator=(const ScriptedModelServer&) = delete;

  int port() const { return port_; }
  std::string url() const;  // http://127.0.0.1:PORT/v1
  // Bodies of the chat requests received, in order.
  std::vector<json> requests() const;
  // Recordings sent for transcription: {model, filename, type, bytes (the file itself)}.
  struct Upload {
    std::string model, filename, type, bytes;
  };
  std::vector<Upload> uploads() const;
  // Requests whose stream is open right now.
  int open_streams() const { return open_streams_.load(); }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
  std::atomic<int> open_streams_{0};
};

}  // namespace zhost::agent::testing
