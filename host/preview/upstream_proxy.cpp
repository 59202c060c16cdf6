/*
 * Proxies one browser request to the local dev server. A detached thread sends it with the httplib
 * client and hands the status and headers over through an Exchange guarded by its mutex, while the
 * body flows through the Exchange's BodyPipe. The answering thread waits for the head and rewrites
 * headers both ways. For HTML it collects the whole body and injects the script; every other body
 * streams piece by piece. When no head arrives, or the upstream fails while an HTML page is
 * collected, the browser gets a 502 page. Both sides hold the Exchange through a shared_ptr, so it
 * lives until the later of them is done.
 */
#include "preview/upstream_proxy.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "preview/body_pipe.h"
#include "preview/html_inject.h"

namespace zhost::preview {
namespace {

using namespace std::chrono_literals;

// The casts to unsigned char keep std::tolower defined for bytes above 0x7F; the size check comes
// first, so "Host" and "Hosts" differ without comparing any character.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::any_of(names.begin(), names.end(), [&](auto n) { return same_name(n, name); });
}

// Headers that describe a single connection; they are dropped in both directions, compared without
// regard to case.
constexpr std::array<std::string_view, 9> kHopByHop = {"Connection",
                                                       "Keep-Alive",
                                                       "Proxy-Connection",
                                                       "Proxy-Authenticate",
                                                       "Proxy-Authorization",
                                                       "TE",
                                                       "Trailer",
                                                       "Transfer-Encoding",
                                                       "Upgrade"};

// Added to requests by the server library itself, or set anew for the dev server.
constexpr std::array<std::string_view, 7> kRequestOwn = {
    "REMOTE_ADDR", "REMOTE_PORT",     "LOCAL_ADDR",    "LOCAL_PORT",
    "Host",        "Accept-Encoding", "Content-Length"};

// The dev server's own origin under any loopback name.
std::vector<std::string> upstream_origins(const Upstream& up) {
  // The IPv6 form needs the brackets so that the port's colon is not read as part of the address.
  const std::string port = std::to_string(up.port);
  return {"http://localhost:" + port, "http://127.0.0.1:" + port, "http://[::1]:" + port};
}

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// The exchange between the thread talking to the dev server and the one answering the browser.
struct Exchange {
  std::mutex mutex;
  std::condition_variable head_ready;
  // Set by the response handler once the status and headers have been copied in.
  bool has_head = false;
  // Set only when the send itself failed; with has_head still false it ends the wait in
  // forward_to_upstream.
  bool broken = false;
  int status = 0;
  httplib::Headers headers;
  BodyPipe body;
};

const char* const kUpstreamDown =
    "<!doctype html><meta charset=\"utf-8\"><title>Сервер не отвечает</title>"
    "<body style=\"font:15px system-ui,sans-serif;padding:32px;color:#333\">"
    "<h1 style=\"font-size:20px\">Сервер разработки не ответил</h1>"
    "<p>Проверьте вкладку «Сервер» в терминале или перезапустите предпросмотр.</p>";

// HEAD answers, 1xx answers, 204 and 304 carry no body, so the pipe is not read for them.
bool has_body(const httplib::Request& req, int status) {
  return req.method != "HEAD" && status >= 200 && status != 204 && status != 304;
}

}  // namespace

httplib::Headers upstream_request_headers(const httplib::Headers& in, const Upstream& up,
                                          const std::string& own_origin) {
  httplib::Headers out;
  for (const auto& [name, value] : in) {
    if (listed(kHopByHop, name) || listed(kRequestOwn, name)) continue;
    if (same_name(name, "Origin") || same_name(name, "Referer")) {
      if (value == own_origin || starts_with(value, own_origin + "/")) {
        out.emplace(name, up.origin() + value.substr(own_origin.size()));
        continue;
      }
    }
    out.emplace(name, value);
  }
  // The incoming Host was filtered out above, so exactly one Host is sent, naming the dev server.
  out.emplace("Host", "localhost:" + std::to_string(up.port));
  // Asking for an uncompressed body keeps HTML pages readable for inject_script.
  out.emplace("Accept-Encoding", "identity");
  return out;
}

httplib::Headers browser_response_headers(const httplib::Headers& in, const Upstream& up) {
  httplib::Headers out;
  for (const auto& [name, value] : in) {
    if (listed(kHopByHop, name) || same_name(name, "Content-Length")) continue;
    if (same_name(name, "Location")) {
      std::string loc = value;
      for (const auto& origin : upstream_origins(up)) {
        if (loc == origin || starts_with(loc, origin + "/") || starts_with(loc, origin + "?")) {
          loc = loc.substr(origin.size());
          if (loc.empty() || loc.front() != '/') loc.insert(0, "/");
          break;
        }
      }
      out.emplace(name, loc);
      continue;
    }
    out.emplace(name, value);
  }
  return out;
}

void forward_to_upstream(const Upstream& up, const std::string& own_origin,
                         const httplib::Request& req, httplib::Response& res,
                         const std::atomic<bool>& stopping) {
  auto x = std::make_shared<Exchange>();
  httplib::Request out;
  out.method = req.method;
  out.path = req.target;
  out.headers = upstream_request_headers(req.headers, up, own_origin);
  out.body = req.body;  // the client library frames it anew
  // Runs once the head has arrived and before any body; returning true lets the client go on to
  // read the body.
  out.response_handler = [x](const httplib::Response& r) {
    std::lock_guard lock(x->mutex);
    x->status = r.status;
    x->headers = r.headers;
    x->has_head = true;
    x->head_ready.notify_all();
    return true;
  };
  // The pipe's answer is passed back to the client library, which stops reading the body when it
  // is false.
  out.content_receiver = [x](const char* data, size_t n, uint64_t, uint64_t) {
    return x->body.push(std::string_view(data, n));
  };
  // The dev server may keep a stream open for ever; this thread lives as long as it does (or
  // until the browser goes away) and owns nothing but the exchange.
  std::thread([x, up, out = std::move(out)]() mutable {
    httplib::Client cli(up.ip, up.port);
    // The target goes out exactly as the browser sent it, compressed bytes are not unpacked, and
    // each exchange uses a fresh connection. Timeouts are in seconds; the long read timeout leaves
    // room for streams that stay quiet between events.
    cli.set_url_encode(false);
    cli.set_decompress(false);
    cli.set_keep_alive(false);
    cli.set_connection_timeout(5);
    cli.set_read_timeout(300);
    cli.set_write_timeout(30);
    const auto result = cli.send(out);
    {
      std::lock_guard lock(x->mutex);
      // The waiter is woken on failure too, so it does not wait out a 200 ms slice for nothing.
      if (!result) x->broken = true;
      x->head_ready.notify_all();
    }
    // The pipe is closed outside the mutex, with the flag telling whether the send succeeded.
    x->body.close(static_cast<bool>(result));
  }).detach();

  {
    std::unique_lock lock(x->mutex);
    // Waiting in 200 ms slices means stopping is seen within about 200 ms, and the loop also
    // covers spurious wake-ups.
    while (!x->has_head && !x->broken) {
      if (stopping) break;
      x->head_ready.wait_for(lock, 200ms);
    }
    // Reached when the send failed or stopping was set before any head arrived.
    if (!x->has_head) {
      lock.unlock();
      x->body.cancel();
      res.status = 502;
      res.set_content(inject_script(kUpstreamDown, script_tag()), "text/html; charset=utf-8");
      return;
    }
  }

  res.status = x->status;
  res.headers = browser_response_headers(x->headers, up);
  // The status and headers are already set; nothing will read the pipe, so it is cancelled.
  if (!has_body(req, x->status)) {
    x->body.cancel();
    return;
  }
  // Content-Type is taken out of the headers because the chunked provider below receives it as an
  // argument, so the browser gets it once.
  std::string type = res.get_header_value("Content-Type");
  res.headers.erase("Content-Type");
  if (type.empty()) type = "application/octet-stream";
  const std::string encoding = res.get_header_value("Content-Encoding");
  // A page sent with a content encoding such as gzip is not treated as HTML, since the script
  // could not be placed into compressed bytes; it streams through as is.
  const bool html = is_html_type(type) && (encoding.empty() || same_name(encoding, "identity"));

  // Shared so that the provider lambda, which may be copied, reads the same finished page.
  auto page = std::make_shared<std::string>();
  if (html) {
    // The whole page first: the script goes into its head.
    std::string piece;
    for (;;) {
      // stopping is checked only after a timeout or failure, so pieces that keep arriving are
      // still collected.
      const auto got = x->body.pop(piece, 200ms);
      if (got == BodyPipe::Got::data) {
        *page += piece;
      } else if (got == BodyPipe::Got::end) {
        break;
      } else if (got == BodyPipe::Got::failed || stopping) {
        x->body.cancel();
        res.status = 502;
        res.set_content(inject_script(kUpstreamDown, script_tag()), "text/html; charset=utf-8");
        return;
      }
    }
    *page = inject_script(*page, script_tag());
  }
  // Chunked framing in both cases: the server library would otherwise apply a Range request a
  // second time to a body the dev server already cut.
  res.set_chunked_content_provider(
      type,
      [x, page, html, &stopping](size_t, httplib::DataSink& sink) {
        if (html) {
          // The whole injected page goes out in one call, ignoring the offset, and the response
          // ends.
          if (!sink.write(page->data(), page->size())) return false;
          sink.done();
          return true;
        }
        std::string piece;
        for (;;) {
          if (stopping) return false;
          switch (x->body.pop(piece, 200ms)) {
            case BodyPipe::Got::data:
              // One piece per call; the server library calls the provider again while it returns
              // true.
              return sink.write(piece.data(), piece.size());
            case BodyPipe::Got::end:
              sink.done();
              return true;
            case BodyPipe::Got::failed:
              return false;
            case BodyPipe::Got::timeout:
              // is_writable may be an empty function, hence the first test; a browser that has
              // gone away ends the stream during a quiet spell.
              if (sink.is_writable && !sink.is_writable()) return false;
              break;
          }
        }
      },
      [x](bool) { x->body.cancel(); });
}

}  // namespace zhost::preview
