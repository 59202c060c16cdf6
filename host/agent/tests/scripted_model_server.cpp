#include "scripted_model_server.h"

#include <httplib.h>

#include <chrono>

namespace zhost::agent::testing {
namespace {

// Wraps a delta in the chat.completion.chunk shape with one choice at index 0. finish_reason stays
// null except in the last event.
json chunk(json delta, const json& finish = nullptr) {
  return {{"id", "chatcmpl-test"},
          {"object", "chat.completion.chunk"},
          {"model", "scripted"},
          {"choices",
           json::array({{{"index", 0}, {"delta", std::move(delta)}, {"finish_reason", finish}}})}};
}

// Content may be one string or an array of strings; anything else, including a missing value,
// gives no pieces.
std::vector<std::string> pieces_of(const json& content) {
  std::vector<std::string> out;
  if (content.is_string()) out.push_back(content.get<std::string>());
  if (content.is_array()) {
    for (const json& p : content) out.push_back(p.get<std::string>());
  }
  return out;
}

// Arguments given as an object are dumped to JSON text, raw text is passed unchanged, and missing
// arguments become "{}".
std::string arguments_of(const json& call) {
  const json& a = call.value("arguments", json::object());
  return a.is_string() ? a.get<std::string>() : a.dump();
}

// The events of one streamed reply, as SSE data texts.
std::vector<std::string> events_of(const json& reply) {
  std::vector<std::string> events;
  if (reply.contains("reasoning")) {
    events.push_back(
        chunk({{"role", "assistant"}, {"reasoning_content", reply["reasoning"]}}).dump());
  }
  for (const std::string& piece : pieces_of(reply.value("content", json()))) {
    events.push_back(chunk({{"content", piece}}).dump());
  }
  // Each call gets its own index, and both of its fragments carry it so the client can join them.
  int index = 0;
  for (const json& call : reply.value("calls", json::array())) {
    std::string args = arguments_of(call);
    // The cut lands at the byte middle, then the next line steps back while that byte is a UTF-8
    // continuation byte (10xxxxxx). For example, with 10 bytes half is 5; if byte 5 is the second
    // byte of "П", half becomes 4, so neither fragment splits a character.
    std::size_t half = args.size() / 2;
    while (half > 0 && (static_cast<unsigned char>(args[half]) & 0xC0) == 0x80) --half;
    // Only the first fragment carries id, type and name; the second carries just the index and the
    // rest of the arguments.
    events.push_back(
        chunk({{"tool_calls",
                {{{"index", index},
                  {"id", "call_" + std::to_string(index)},
                  {"type", "function"},
                  {"function",
                   {{"name", call.value("name", "")}, {"arguments", args.substr(0, half)}}}}}}})
            .dump());
    events.push_back(
        chunk({{"tool_calls",
                {{{"index", index}, {"function", {{"arguments", args.substr(half)}}}}}}})
            .dump());
    ++index;
  }
  // The final event has an empty delta and finish_reason "tool_calls" when the reply has calls,
  // else "stop". Usage, if scripted, rides on this event.
  json last = chunk(json::object(), reply.contains("calls") ? "tool_calls" : "stop");
  if (reply.contains("usage")) last["usage"] = reply["usage"];
  events.push_back(last.dump());
  return events;
}

// Without a stream, the content pieces are joined into one message and finish_reason is "stop"
// even when there are calls.
json whole_completion(const json& reply) {
  json message = {{"role", "assistant"}, {"content", ""}};
  for (const std::string& piece : pieces_of(reply.value("content", json()))) {
    message["content"] = message["content"].get<std::string>() + piece;
  }
  if (reply.contains("calls")) {
    json calls = json::array();
    int index = 0;
    for (const json& call : reply["calls"]) {
      calls.push_back(
          {{"id", "call_" + std::to_string(index++)},
           {"type", "function"},
           {"function", {{"name", call.value("name", "")}, {"arguments", arguments_of(call)}}}});
    }
    message["tool_calls"] = calls;
  }
  json out = {
      {"id", "chatcmpl-test"},
      {"object", "chat.completion"},
      {"choices", json::array({{{"index", 0}, {"message", message}, {"finish_reason", "stop"}}})}};
  if (reply.contains("usage")) out["usage"] = reply["usage"];
  return out;
}

}  // namespace

// requests, uploads and next are guarded by mutex. stopping is read by running stream providers
// without the lock.
struct ScriptedModelServer::Impl {
  json script;
  httplib::Server server;
  std::thread thread;
  mutable std::mutex mutex;
  std::vector<json> requests;
  std::vector<Upload> uploads;
  // next keeps counting past the end of the replies, so every later request gets the default
  // reply.
  std::size_t next = 0;
  std::atomic<bool> stopping{false};
};

ScriptedModelServer::ScriptedModelServer(json script) : impl_(std::make_unique<Impl>()) {
  impl_->script = std::move(script);
  Impl* impl = impl_.get();
  // Without a key in the script every request passes. With one, the Authorization header must
  // equal "Bearer " plus the key exactly; otherwise the handler gets 401 with a JSON error and
  // stops.
  auto authorized = [impl](const httplib::Request& req, httplib::Response& res) {
    std::string key = impl->script.value("key", "");
    if (key.empty() || req.get_header_value("Authorization") == "Bearer " + key) return true;
    res.status = 401;
    res.set_content(R"({"error":{"message":"invalid api key"}})", "application/json");
    return false;
  };
  impl->server.Get(
      "/v1/models", [impl, authorized](const httplib::Request& req, httplib::Response& res) {
        if (!authorized(req, res)) return;
        // Without "models" the list holds one model, "scripted-model".
        json models = impl->script.value("models", json::array({{{"id", "scripted-model"}}}));
        for (json& m : models) m["object"] = "model";
        res.set_content(json{{"object", "list"}, {"data", models}}.dump(), "application/json");
      });
  // this is captured because the stream provider updates open_streams_, which lives outside Impl.
  impl->server.Post("/v1/chat/completions", [this, impl, authorized](const httplib::Request& req,
                                                                     httplib::Response& res) {
    if (!authorized(req, res)) return;
    json reply;
    {
      std::lock_guard lock(impl->mutex);
      // Parsing without exceptions records an invalid body as a discarded JSON value rather than
      // throwing.
      impl->requests.push_back(json::parse(req.body, nullptr, false));
      const json& replies = impl->script.value("replies", json::array());
      // Past the end of the script the reply is plain content "Готово.".
      reply = impl->next < replies.size() ? replies[impl->next] : json{{"content", "Готово."}};
      ++impl->next;
    }
    // A scripted status wins over every other field of the reply.
    if (reply.contains("status")) {
      res.status = reply["status"].get<int>();
      res.set_content(
          json{{"error", {{"message", reply.value("error", "scripted failure")}}}}.dump(),
          "application/json");
      return;
    }
    if (!reply.value("stream", true)) {
      res.set_content(whole_completion(reply).dump(), "application/json");
      return;
    }
    // The events are built now but written later by the provider, after this handler has returned;
    // the shared_ptr keeps them alive until then.
    auto events = std::make_shared<std::vector<std::string>>(events_of(reply));
    auto delay = std::chrono::milliseconds(reply.value("delayMs", 0));
    bool hang = reply.value("hang", false);
    res.set_chunked_content_provider(
        "text/event-stream", [this, impl, events, delay, hang](size_t, httplib::DataSink& sink) {
          // open_streams_ counts providers that are writing at this moment.
          ++open_streams_;
          for (const std::string& e : *events) {
            std::string line = "data: " + e + "\n\n";
            // A failed write means the client has gone, so the rest of the events are skipped.
            if (!sink.write(line.data(), line.size())) break;
            if (delay.count()) std::this_thread::sleep_for(delay);
          }
          // The loop ends when the server is stopping, the sink is no longer writable, or a write
          // fails. 11 is the length of ": waiting\n\n".
          while (hang && !impl->stopping && sink.is_writable()) {
            // A keep-alive comment now and then shows whether the client is still there.
            if (!sink.write(": waiting\n\n", 11)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
          // A hung stream never sends [DONE], so a client that stops sees it end without the end
          // marker.
          if (!hang) {
            static const std::string done = "data: [DONE]\n\n";
            sink.write(done.data(), done.size());
          }
          --open_streams_;
          sink.done();
          return true;
        });
  });
  impl->server.Post("/v1/audio/transcriptions", [impl, authorized](const httplib::Request& req,
                                                                   httplib::Response& res) {
    if (!authorized(req, res)) return;
    // The model and file parts of the multipart form are read; a missing part leaves empty
    // strings.
    Upload upload;
    if (req.has_file("model")) upload.model = req.get_file_value("model").content;
    if (req.has_file("file")) {
      const auto& file = req.get_file_value("file");
      upload.filename = file.filename;
      upload.type = file.content_type;
      upload.bytes = file.content;
    }
    // The upload is recorded even when the endpoint then answers 404.
    std::lock_guard lock(impl->mutex);
    impl->uploads.push_back(std::move(upload));
    if (!impl->script.contains("transcription")) {
      res.status = 404;
      res.set_content(R"({"error":{"message":"not found"}})", "application/json");
      return;
    }
    res.set_content(json{{"text", impl->script["transcription"]}}.dump(), "application/json");
  });
  // bind_to_any_port picks a free port on loopback and returns it.
  port_ = impl->server.bind_to_any_port("127.0.0.1");
  // listen_after_bind blocks, so it runs on its own thread. The constructor then spins until
  // is_running, so requests sent right after construction are served.
  impl->thread = std::thread([impl] { impl->server.listen_after_bind(); });
  while (!impl->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ScriptedModelServer::~ScriptedModelServer() {
  // stopping is set first so hang loops exit and server.stop and join can finish.
  impl_->stopping = true;
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::string ScriptedModelServer::url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/v1";
}

std::vector<ScriptedModelServer::Upload> ScriptedModelServer::uploads() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->uploads;
}

// A copy is taken under the mutex, so callers can read it while requests still arrive.
std::vector<json> ScriptedModelServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

}  // namespace zhost::agent::testing
