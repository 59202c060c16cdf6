/*
 * Talks to an OpenAI-compatible server through libcurl in three calls: stream_chat posts a chat
 * request and feeds the server-sent events into a ChatStream, transcribe posts a WAV recording as
 * a multipart form, and list_models reads /models and picks out each model's context size. Each
 * call builds one Exchange, which puts an easy handle on its own multi handle so that a StopSignal
 * can wake the wait at once. authorize adds the bearer key only where key_allowed permits it.
 * Failed requests become user-facing texts through http_failure and transport_failure, and curl's
 * global setup runs once before any handle is made.
 */
#include "agent/model_client.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>
#include <mutex>

#include "agent/sse_parser.h"

namespace zhost::agent {
namespace {

// Error bodies are kept only to quote the server's message, so they get a much smaller cap than a
// whole non-streamed completion or a model list.
constexpr std::size_t kMaxErrorBody = 64 * 1024;
constexpr std::size_t kMaxPlainBody = 8 * 1024 * 1024;

// curl_global_init is not thread-safe, so call_once makes the first caller of any entry point run
// it exactly once, whichever thread that is.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string join_url(const std::string& base, const char* tail) {
  std::string url = base;
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url + tail;
}

// What the server said in an error body, in the shapes servers use.
std::string server_message(const std::string& body) {
  // Parsing without exceptions turns a non-JSON body into a discarded value, which is not an
  // object. The lookup order is `error` as a string, then `error.message`, then a top-level
  // `message`. Anything else falls back to the first 300 bytes of the raw body, and an empty body
  // gives an empty text.
  json j = json::parse(body, nullptr, false);
  if (j.is_object()) {
    if (auto e = j.find("error"); e != j.end()) {
      if (e->is_string()) return e->get<std::string>();
      if (e->is_object() && e->contains("message") && (*e)["message"].is_string()) {
        return (*e)["message"].get<std::string>();
      }
    }
    if (j.contains("message") && j["message"].is_string()) return j["message"].get<std::string>();
  }
  std::string text = body.substr(0, 300);
  return text;
}

// 401 and 403 add the keychain hint, and 404 adds the address and model hint. Any other status
// names its number. The server's words follow after ": " only when server_message found any.
std::string http_failure(long status, const std::string& body) {
  std::string said = server_message(body);
  std::string tail = said.empty() ? "" : ": " + said;
  if (status == 401 || status == 403) {
    return "Сервер модели отказал в доступе (" + std::to_string(status) + ")" + tail +
           ". Если ему нужен ключ, сохраните ключ в связке ключей: служба «Zorevo RI», запись "
           "«model.key». Ключ уходит только по https или на этот компьютер.";
  }
  if (status == 404) {
    return "Сервер модели ответил 404" + tail +
           ". Проверьте адрес (ZEZODO_MODEL_URL) и имя модели (ZEZODO_MODEL).";
  }
  return "Сервер модели ответил ошибкой " + std::to_string(status) + tail;
}

// Codes meaning the address could not be reached or parsed, and timeouts, end with
// connect_model_hint. Every other code, including an abort from the write callback or a stop, gets
// curl's own description.
std::string transport_failure(CURLcode code, const std::string& base_url) {
  switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return "Модель недоступна: нет связи с " + base_url + ". " + connect_model_hint();
    case CURLE_OPERATION_TIMEDOUT:
      return "Модель не отвечает (" + base_url + "). " + connect_model_hint();
    default:
      return "Связь с моделью прервалась: " + std::string(curl_easy_strerror(code));
  }
}

// One HTTP exchange on a multi handle, so that a stop can wake it at once.
class Exchange {
 public:
  // CURLOPT_WRITEDATA stores `this`, so an Exchange must stay where it was built, which is why
  // copying is deleted. NOSIGNAL keeps curl's timeouts from using signals in a threaded host. The
  // 10 s connect limit is a default that list_models narrows.
  Exchange() : multi_(curl_multi_init()), easy_(curl_easy_init()) {
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Exchange::on_bytes);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    // Local servers ignore proxies meant for the outside world: every address a key may go to
    // in the clear (key_allowed) is here, or the key would cross the proxy's network.
    curl_easy_setopt(easy_, CURLOPT_NOPROXY, "localhost,127.0.0.0/8,::1");
  }
  // The easy handle is taken off the multi handle before either is cleaned up, as curl requires.
  // The header list is freed only after the easy handle that points at it is gone.
  ~Exchange() {
    curl_multi_remove_handle(multi_, easy_);
    curl_easy_cleanup(easy_);
    curl_multi_cleanup(multi_);
    curl_slist_free_all(headers_);
  }
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  CURL* easy() { return easy_; }
  // Lines only collect here and reach curl in run, so every header() call must come before run.
  void header(const std::string& line) { headers_ = curl_slist_append(headers_, line.c_str()); }
  // Each piece of the body; returning false aborts the transfer.
  std::function<bool(std::string_view)> on_body;

  // Runs the transfer; nothing when it finished (whatever the HTTP status), else the curl code.
  CURLcode run(StopSignal* stop) {
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
    curl_multi_add_handle(multi_, easy_);
    StopSignal::Hook hook;
    // The hook wakes curl_multi_poll from the stopping thread, so a stop is seen at once instead
    // of after the poll's one-second limit.
    if (stop) hook = stop->on_stop([m = multi_] { curl_multi_wakeup(m); });
    int running = 1;
    while (running) {
      // A stop returns with the handle still attached; the destructor detaches it.
      if (stop && stop->stopped()) return CURLE_ABORTED_BY_CALLBACK;
      if (curl_multi_perform(multi_, &running) != CURLM_OK) return CURLE_FAILED_INIT;
      if (running) curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    int left = 0;
    // The transfer's own result, such as a timeout or a write error from on_bytes returning 0,
    // comes only from its DONE message. CURLE_OK is the fallback when there is none.
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
      if (msg->msg == CURLMSG_DONE) return msg->data.result;
    }
    return CURLE_OK;
  }
  // Gives 0 until response headers have arrived.
  long status() {
    long code = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
    return code;
  }
  // curl gives a null type when the server sent no Content-Type, and this then counts as not an
  // event stream.
  bool is_event_stream() {
    char* type = nullptr;
    curl_easy_getinfo(easy_, CURLINFO_CONTENT_TYPE, &type);
    return type && std::string_view(type).find("text/event-stream") != std::string_view::npos;
  }

 private:
  // Returning anything other than n, here 0, makes curl abort the transfer with a write error.
  // With no on_body set, the bytes are accepted and dropped.
  static size_t on_bytes(char* data, size_t size, size_t count, void* self) {
    auto* ex = static_cast<Exchange*>(self);
    size_t n = size * count;
    if (ex->on_body && !ex->on_body(std::string_view(data, n))) return 0;
    return n;
  }

  CURLM* multi_;
  CURL* easy_;
  curl_slist* headers_ = nullptr;
};

// Without a key, or for an address key_allowed rejects, the request goes out with no Authorization
// header at all.
void authorize(Exchange& ex, const ModelEndpoint& endpoint) {
  if (!endpoint.key.empty() && key_allowed(endpoint.base_url)) {
    ex.header("Authorization: Bearer " + endpoint.key);
  }
}

// A server that ignored `stream` answers with one whole completion.
void take_whole_completion(const std::string& body, ChatStream& stream) {
  // Reshapes {choices:[{message, finish_reason}], usage} into one streaming chunk whose delta is
  // the message, then sends "[DONE]", so ChatStream assembles both kinds of answer the same way. A
  // body without a non-empty `choices` array feeds nothing, leaving the reply to stream_chat's
  // empty-reply check.
  json j = json::parse(body, nullptr, false);
  if (!j.is_object() || !j.contains("choices") || !j["choices"].is_array() ||
      j["choices"].empty()) {
    return;
  }
  json chunk = {
      {"choices", json::array({{{"delta", j["choices"][0].value("message", json::object())},
                                {"finish_reason", j["choices"][0].value("finish_reason", "")}}})}};
  if (j.contains("usage")) chunk["usage"] = j["usage"];
  // Whole calls carry no index; number them so they stay apart.
  json& calls = chunk["choices"][0]["delta"]["tool_calls"];
  // The reference above creates a null `tool_calls` when the message had none. It is erased so the
  // delta does not carry a null field.
  if (calls.is_array()) {
    for (std::size_t i = 0; i < calls.size(); ++i) calls[i]["index"] = i;
  } else {
    chunk["choices"][0]["delta"].erase("tool_calls");
  }
  (void)stream.take(chunk.dump());
  (void)stream.take("[DONE]");
}

}  // namespace

bool key_allowed(const std::string& base_url) {
  std::string url = base_url;
  for (char& c : url) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (url.rfind("https://", 0) == 0) return true;
  if (url.rfind("http://", 0) != 0) return false;
  // With no '/', '?' or '#', npos minus 7 still exceeds what remains, so substr takes the rest of
  // the address.
  std::string host = url.substr(7, url.find_first_of("/?#", 7) - 7);
  if (auto at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
  // The IPv6 literal is tested before the port is cut at the first ':', because the literal itself
  // contains colons.
  if (host.rfind("[::1]", 0) == 0) return true;
  host = host.substr(0, host.find(':'));
  if (host == "localhost") return true;
  // 127.0.0.0/8, written as four decimal numbers.
  if (host.rfind("127.", 0) != 0) return false;
  int parts = 0;
  std::size_t start = 0;
  // `<=` lets a trailing dot produce an empty last part, so "127.0.0." is rejected.
  while (start <= host.size()) {
    std::size_t dot = host.find('.', start);
    std::string part =
        host.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (part.empty() || part.size() > 3 ||
        part.find_first_not_of("0123456789") != std::string::npos || std::stoi(part) > 255) {
      return false;
    }
    ++parts;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts == 4;
}

// The default address in this text repeats kDefaultModelUrl from model_access.h, so the two must
// change together.
std::string connect_model_hint() {
  return "Чтобы подключить модель, запустите на этом компьютере сервер моделей, совместимый с "
         "OpenAI (по умолчанию его ждут по адресу http://127.0.0.1:11434/v1), или укажите адрес и "
         "модель в переменных окружения ZEZODO_MODEL_URL и ZEZODO_MODEL.";
}

Result<ModelReply> stream_chat(const ModelEndpoint& endpoint, json body, ChatStream::Sink sink,
                               StopSignal& stop) {
  init_curl_once();
  // These three fields overwrite whatever the caller put in `body`. `include_usage` asks the
  // server to send token usage in the stream.
  body["model"] = endpoint.model;
  body["stream"] = true;
  body["stream_options"] = {{"include_usage", true}};
  // The replace handler turns invalid UTF-8, for example from tool output, into replacement
  // characters instead of throwing.
  const std::string payload = body.dump(-1, ' ', false, json::error_handler_t::replace);

  Exchange ex;
  ex.header("Content-Type: application/json");
  ex.header("Accept: text/event-stream");
  authorize(ex, endpoint);
  const std::string url = join_url(endpoint.base_url, "/chat/completions");
  curl_easy_setopt(ex.easy(), CURLOPT_URL, url.c_str());
  // curl does not copy POSTFIELDS, so `payload` must outlive ex.run below, as it does here.
  curl_easy_setopt(ex.easy(), CURLOPT_POSTFIELDS, payload.c_str());
  curl_easy_setopt(ex.easy(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(payload.size()));
  // A local model may take minutes to load, but a server silent for ten means it is stuck.
  curl_easy_setopt(ex.easy(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(ex.easy(), CURLOPT_LOW_SPEED_TIME, 600L);

  ChatStream stream(std::move(sink));
  SseParser sse;
  std::string plain;  // an error body, or a whole completion from a server that does not stream
  std::optional<std::string> failure;
  // By the time body bytes arrive the headers are in, so status and type are known here. A non-200
  // or non-stream body collects in `plain`, and `cap - min(cap, size)` is the room left. An error
  // body stops growing at 64 KiB but the transfer goes on, since 64 KiB is below kMaxPlainBody. A
  // whole 200 completion aborts once it reaches 8 MiB.
  ex.on_body = [&](std::string_view bytes) {
    if (ex.status() != 200 || !ex.is_event_stream()) {
      std::size_t cap = ex.status() == 200 ? kMaxPlainBody : kMaxErrorBody;
      plain.append(bytes.substr(0, cap - std::min(cap, plain.size())));
      return plain.size() < kMaxPlainBody;
    }
    for (const SseEvent& event : sse.feed(bytes)) {
      if (stream.done()) break;
      // A text from take is an error about the event, and returning false aborts the transfer with
      // that text kept.
      if ((failure = stream.take(event.data))) return false;
    }
    if (!sse.ok()) failure = "Модель прислала испорченный поток.";
    return !failure;
  };

  CURLcode code = ex.run(&stop);
  // The checks run in this order because a stop, and an abort from on_body, each also show up as a
  // curl error code. The real reason must win over transport_failure's generic text.
  if (stop.stopped()) return fail(kRequestStopped);
  if (failure) return fail(*failure);
  if (code != CURLE_OK) return fail(transport_failure(code, endpoint.base_url));
  if (long status = ex.status(); status != 200) {
    return fail(http_failure(status, plain));
  }
  if (!ex.is_event_stream()) {
    take_whole_completion(plain, stream);
  } else {
    // finish() yields an event the stream ended without closing with a blank line.
    for (const SseEvent& event : sse.finish()) {
      if (stream.done()) break;
      if ((failure = stream.take(event.data))) {
        return fail(*failure);
      }
    }
  }
  stream.finish();
  const ModelReply& reply = stream.reply();
  // A stream that never finished and carried no text, calls or finish reason means the server
  // closed the connection with nothing usable.
  if (!stream.done() && reply.finish_reason.empty() && reply.content.empty() &&
      reply.calls.empty()) {
    return fail("Сервер модели оборвал ответ, не прислав ни слова.");
  }
  return reply;
}

// Takes no StopSignal, so a transcription can only end by finishing, failing or hitting the 300 s
// overall timeout.
Result<std::string> transcribe(const ModelEndpoint& endpoint, const std::string& wav,
                               const std::string& model) {
  init_curl_once();
  Exchange ex;
  authorize(ex, endpoint);
  const std::string url = join_url(endpoint.base_url, "/audio/transcriptions");
  curl_easy_setopt(ex.easy(), CURLOPT_URL, url.c_str());
  // Two minutes of speech take a local model a while.
  curl_easy_setopt(ex.easy(), CURLOPT_TIMEOUT, 300L);
  std::unique_ptr<curl_mime, decltype(&curl_mime_free)> form(curl_mime_init(ex.easy()),
                                                             &curl_mime_free);
  curl_mimepart* file = curl_mime_addpart(form.get());
  curl_mime_name(file, "file");
  curl_mime_filename(file, "speech.wav");
  curl_mime_type(file, "audio/wav");
  // curl_mime_data copies the bytes into the part.
  curl_mime_data(file, wav.data(), wav.size());
  for (auto [name, value] :
       {std::pair<const char*, std::string>{"model", model}, {"response_format", "json"}}) {
    curl_mimepart* part = curl_mime_addpart(form.get());
    curl_mime_name(part, name);
    curl_mime_data(part, value.c_str(), CURL_ZERO_TERMINATED);
  }
  curl_easy_setopt(ex.easy(), CURLOPT_MIMEPOST, form.get());
  std::string body;
  ex.on_body = [&](std::string_view bytes) {
    body.append(bytes);
    return body.size() < kMaxPlainBody;
  };
  CURLcode code = ex.run(nullptr);
  if (code != CURLE_OK) {
    return fail(transport_failure(code, endpoint.base_url));
  }
  long status = ex.status();
  // These statuses are read as the server lacking the transcription endpoint, so the caller can
  // show kNoTranscriptions rather than a bare status.
  if (status == 404 || status == 405 || status == 501) {
    return fail(kNoTranscriptions);
  }
  if (status != 200) return fail(http_failure(status, body));
  json j = json::parse(body, nullptr, false);
  // Only a JSON object with a string `text` counts as a transcription.
  if (!j.is_object() || !j.contains("text") || !j["text"].is_string()) {
    return fail("Сервер прислал непонятный ответ вместо расшифровки.");
  }
  return j["text"].get<std::string>();
}

Result<std::vector<ModelInfo>> list_models(const ModelEndpoint& endpoint) {
  init_curl_once();
  Exchange ex;
  authorize(ex, endpoint);
  const std::string url = join_url(endpoint.base_url, "/models");
  curl_easy_setopt(ex.easy(), CURLOPT_URL, url.c_str());
  // The listing gets tight limits: 3 s to connect, overriding the Exchange's 10 s default, and 10
  // s in all.
  curl_easy_setopt(ex.easy(), CURLOPT_CONNECTTIMEOUT, 3L);
  curl_easy_setopt(ex.easy(), CURLOPT_TIMEOUT, 10L);
  std::string body;
  ex.on_body = [&](std::string_view bytes) {
    body.append(bytes);
    return body.size() < kMaxPlainBody;
  };
  CURLcode code = ex.run(nullptr);
  if (code != CURLE_OK) {
    return fail(transport_failure(code, endpoint.base_url));
  }
  if (long status = ex.status(); status != 200) {
    return fail(http_failure(status, body));
  }
  json j = json::parse(body, nullptr, false);
  if (!j.is_object() || !j.contains("data") || !j["data"].is_array()) {
    return fail("Сервер модели прислал непонятный список моделей.");
  }
  std::vector<ModelInfo> models;
  for (const json& m : j["data"]) {
    // Entries without a string `id` are skipped rather than failing the whole list.
    if (!m.is_object() || !m.contains("id") || !m["id"].is_string()) continue;
    ModelInfo info{m["id"].get<std::string>(), std::nullopt};
    // Servers that know the context size put it under one of these names.
    for (const char* key :
         {"context_length", "max_model_len", "max_context_length", "context_window"}) {
      // The first key holding a positive integer wins. For example {"max_model_len": 32768} gives
      // 32768, while a zero, negative or string value is passed over.
      if (m.contains(key) && m[key].is_number_integer() && m[key].get<long long>() > 0) {
        info.context_limit = m[key].get<long long>();
        break;
      }
    }
    // `meta.n_ctx` is tried before `meta.n_ctx_train`, and only when no top-level key gave a size.
    if (!info.context_limit && m.contains("meta") && m["meta"].is_object()) {
      const json& meta = m["meta"];
      for (const char* key : {"n_ctx", "n_ctx_train"}) {
        if (meta.contains(key) && meta[key].is_number_integer() && meta[key].get<long long>() > 0) {
          info.context_limit = meta[key].get<long long>();
          break;
        }
      }
    }
    models.push_back(std::move(info));
  }
  return models;
}

}  // namespace zhost::agent
