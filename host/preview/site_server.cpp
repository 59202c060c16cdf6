/*
 * Runs an HTTP server on a loopback port for one preview. Without an upstream it serves the
 * project folder and puts the script tag into its HTML pages. With an upstream it forwards
 * requests to the dev server, and port_ becomes that of a TcpFront started on top of it. Every
 * request passes a Host check first. start() binds, runs the listen loop on thread_ and waits for
 * it to run; the destructor stops the front, the server and the thread, in that order.
 */
#include "preview/site_server.h"

#include <httplib.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>

#include "preview/html_inject.h"
#include "preview/kv_script.h"
#include "preview/loopback.h"
#include "preview/static_site.h"

namespace zhost::preview {
namespace fs = std::filesystem;
namespace {

const char* const kNotFound =
    "<!doctype html><meta charset=\"utf-8\"><title>Страница не найдена</title>"
    "<body style=\"font:15px system-ui,sans-serif;padding:32px;color:#333\">"
    "<h1 style=\"font-size:20px\">Страница не найдена</h1>"
    "<p>В проекте нет такого файла.</p>";

// Returns the whole file in binary, or none when it cannot be opened or a read error occurs.
std::optional<std::string> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

void send_html(httplib::Response& res, const std::string& html) {
  // Every HTML response gets the script tag, whether a found page, a missing one or a custom 404.
  res.set_content(inject_script(html, script_tag()), "text/html; charset=utf-8");
}

void send_file(httplib::Response& res, const fs::path& file) {
  const std::string type = content_type_for(file);
  // HTML is read whole so the tag can be put in; other files are streamed.
  if (is_html_type(type)) {
    if (auto html = read_file(file)) return send_html(res, *html);
    res.status = 404;
    // An HTML file that cannot be read is answered as not found.
    return send_html(res, kNotFound);
  }
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
  if (ec || !*in) {
    res.status = 404;
    return send_html(res, kNotFound);
  }
  if (size == 0) return res.set_content("", type);
  // Range requests (media) are cut by the server library through the offsets it asks for.
  res.set_content_provider(size, type, [in](size_t offset, size_t length, httplib::DataSink& sink) {
    char buf[64 * 1024];
    // Clears the end-of-file and fail flags that an earlier read reaching the end left on the
    // shared stream; otherwise the seek would fail.
    in->clear();
    in->seekg(static_cast<std::streamoff>(offset));
    while (length > 0) {
      // Reads at most 64 KiB at a time, so a 100 KiB range goes out as 64 KiB and then 36 KiB.
      in->read(buf, static_cast<std::streamsize>(std::min(length, sizeof buf)));
      const auto got = static_cast<size_t>(in->gcount());
      if (got == 0) return false;  // the file shrank under us
      if (!sink.write(buf, got)) return false;
      length -= got;
    }
    return true;
  });
}

void serve_static(const fs::path& root, const httplib::Request& req, httplib::Response& res) {
  res.set_header("Cache-Control", "no-store");
  const StaticTarget t = resolve_static(root, req.path);
  switch (t.kind) {
    case StaticTarget::Kind::file:
      return send_file(res, t.file);
    case StaticTarget::Kind::redirect: {
      const auto q = req.target.find('?');
      // The query string is kept on the redirect, so "/docs?x=1" goes to t.location followed by
      // "?x=1".
      return res.set_redirect(t.location + (q == std::string::npos ? "" : req.target.substr(q)),
                              302);
    }
    case StaticTarget::Kind::not_found:
      break;
  }
  res.status = 404;
  // The project's own 404.html is used when it resolves to a file, and the status stays 404.
  const StaticTarget custom = resolve_static(root, "/404.html");
  if (custom.kind == StaticTarget::Kind::file) {
    if (auto html = read_file(custom.file)) return send_html(res, *html);
  }
  send_html(res, kNotFound);
}

std::string clock_now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  // HH:MM:SS fits easily in the 16-byte buffer.
  std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
  return buf;
}

std::string request_line(const httplib::Request& req, const httplib::Response& res) {
  // Red for 4xx and 5xx, yellow for 3xx, green otherwise.
  const char* colour = res.status >= 400 ? "\x1b[31m" : res.status >= 300 ? "\x1b[33m" : "\x1b[32m";
  return "\x1b[90m" + clock_now() + "\x1b[0m " + req.method + " " + req.target + " " + colour +
         std::to_string(res.status) + "\x1b[0m\n";
}

}  // namespace

SiteServer::SiteServer(SiteConfig config)
    : config_(std::move(config)), server_(std::make_unique<httplib::Server>()) {}

Result<std::unique_ptr<SiteServer>> SiteServer::start(SiteConfig config) {
  if (!config.upstream) {
    std::error_code ec;
    // Only a folder-served site needs its root, which is made canonical once here.
    config.root = fs::canonical(config.root, ec);
    if (ec || !fs::is_directory(config.root, ec)) return fail("папка проекта не найдена");
  }
  std::unique_ptr<SiteServer> s(new SiteServer(std::move(config)));
  s->route();
  const int http_port = s->server_->bind_to_any_port("127.0.0.1");
  if (http_port <= 0) return fail("не удалось открыть порт для предпросмотра");
  s->port_ = http_port;
  httplib::Server* srv = s->server_.get();
  s->thread_ = std::thread([srv] { srv->listen_after_bind(); });
  // stop() is a no-op until the loop runs; wait for it so the destructor can always stop it.
  for (int i = 0; i < 2000 && !srv->is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (s->config_.upstream) {
    auto front = TcpFront::start(http_port, *s->config_.upstream);
    // If the front fails, s is destroyed on return, which stops the server and joins its thread.
    if (!front.ok()) return fail(front.error());
    s->front_ = std::move(front.value());
    // The port reported is the front's, not the HTTP server's.
    s->port_ = s->front_->port();
  }
  return s;
}

SiteServer::~SiteServer() {
  // stopping_ is set first; it is the flag passed to forward_to_upstream for requests in progress.
  stopping_ = true;
  front_.reset();
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

void SiteServer::route() {
  auto& srv = *server_;
  // Dev pages load dozens of modules at once and may hold event streams open.
  srv.new_task_queue = [] { return new httplib::ThreadPool(24); };
  // Idle keep-alive connections end after 2 s.
  srv.set_keep_alive_timeout(2);
  srv.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    // Runs before every route: a request whose Host is not loopback gets 403 and reaches no
    // handler, proxied routes included.
    if (loopback_host(req.get_header_value("Host")))
      return httplib::Server::HandlerResponse::Unhandled;
    res.status = 403;
    res.set_content("forbidden host", "text/plain; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
  });
  // Registered before the catch-all ".*" routes so they do not take it; the dot is escaped in the
  // pattern.
  srv.Get("/__zezodo/kv\\.js", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    const std::string_view script = kv_script();
    res.set_content(script.data(), script.size(), "text/javascript; charset=utf-8");
  });

  if (config_.upstream) {
    auto pass = [this](const httplib::Request& req, httplib::Response& res) {
      forward_to_upstream(*config_.upstream, origin(), req, res, stopping_);
    };
    srv.Get(".*", pass);
    srv.Post(".*", pass);
    srv.Put(".*", pass);
    srv.Patch(".*", pass);
    srv.Delete(".*", pass);
    srv.Options(".*", pass);
    // Proxied sites get no request logger; only the static site logs, below.
    return;
  }
  srv.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    serve_static(config_.root, req, res);
  });
  if (config_.log) {
    srv.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
      // The script's own requests are left out of the log.
      if (req.path != kScriptPath) config_.log(request_line(req, res));
    });
  }
}

}  // namespace zhost::preview
