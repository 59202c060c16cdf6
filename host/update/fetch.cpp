/*
 * Downloads a URL with libcurl into a string or a file and refuses anything beyond a byte limit.
 * Both public functions fill a Sink with the limit and a write callback and hand it to get, which
 * configures a handle and runs it. curl calls on_data for each chunk; it reports the announced
 * length once, enforces the limit and forwards the bytes. get fails on an over-limit body, a
 * transfer error or any status other than 200.
 */
#include "update/fetch.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace zhost::update {

namespace {

// State of one transfer, shared by get and on_data. get sets `curl` so on_data can ask for the
// announced length; `started` may stay null, as in fetch_text.
struct Sink {
  std::size_t max = 0;
  std::size_t received = 0;
  bool announced = false;
  bool too_big = false;
  CURL* curl = nullptr;
  std::function<void(const char*, std::size_t)> write;
  const std::function<void(std::int64_t)>* started = nullptr;
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t n = size * count;
  // Runs once, before the first chunk is written. An unknown length (-1) or zero is reported as 0.
  if (!sink->announced) {
    sink->announced = true;
    curl_off_t length = -1;
    curl_easy_getinfo(sink->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (sink->started && *sink->started) (*sink->started)(length > 0 ? length : 0);
  }
  // Returning a count smaller than the chunk makes curl abort. too_big lets get report the limit
  // instead of a write error. With max 100, 90 received and a 20-byte chunk, 110 > 100 aborts and
  // none of that chunk is written.
  if (sink->received + n > sink->max) {
    sink->too_big = true;
    return 0;
  }
  sink->received += n;
  sink->write(data, n);
  return n;
}

Status get(const std::string& url, Sink& sink) {
  static std::once_flag once;
  // call_once makes the global init run once per process, even when several threads start
  // downloads.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return fail("не удалось начать загрузку");
  sink.curl = curl.get();
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  // Only http and https, for the first request and for every redirect, with at most 5 redirects.
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 15L);
  // A stalled download ends instead of hanging the update for ever.
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, 30L);
  // Timeouts then do not rely on signals.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
  CURLcode code = curl_easy_perform(curl.get());
  // Checked before the curl code, because aborting in on_data also makes curl_easy_perform fail.
  if (sink.too_big) return fail("файл больше допустимого");
  if (code != CURLE_OK)
    return fail(std::string("нет связи с сервером обновлений: ") +
                (error[0] ? error : curl_easy_strerror(code)));
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  // Any status other than 200 is a failure, including other 2xx codes.
  if (status != 200) return fail("сервер обновлений ответил " + std::to_string(status));
  return {};
}

}  // namespace

Result<std::string> fetch_text(const std::string& url, std::size_t max_bytes) {
  std::string body;
  Sink sink;
  sink.max = max_bytes;
  sink.write = [&body](const char* data, std::size_t n) { body.append(data, n); };
  Status got = get(url, sink);
  if (!got.ok()) return fail(got.error());
  return body;
}

Status fetch_to_file(const std::string& url, const std::filesystem::path& file,
                     std::size_t max_bytes, const std::function<void(std::int64_t)>& started,
                     const std::function<void(std::size_t)>& chunk) {
  // The file is opened before any network access, so a path that cannot be created fails without
  // downloading.
  std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(file.c_str(), "wbe"), std::fclose);
  if (!out) return fail("не удалось создать файл загрузки");
  bool write_failed = false;
  Sink sink;
  sink.max = max_bytes;
  sink.started = &started;
  sink.write = [&](const char* data, std::size_t n) {
    if (std::fwrite(data, 1, n, out.get()) != n) write_failed = true;
    if (chunk) chunk(n);
  };
  Status got = get(url, sink);
  if (!got.ok()) return got;
  // fwrite errors are only collected during the transfer and checked here. The flush makes
  // buffered data that cannot be written show up as a failure too.
  if (write_failed || std::fflush(out.get()) != 0) return fail("не удалось записать загрузку");
  return {};
}

}  // namespace zhost::update
