#pragma once
// The intermediary: an HTTP server on 127.0.0.1 at a free port that serves the project's site,
// either its files (a plain site) or its dev server's answers, with the preview page script in
// every HTML page. It answers only requests addressed to a loopback name, so a web page in a
// browser cannot reach the project's files by pointing its own domain at 127.0.0.1.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/module.h"
#include "preview/tcp_front.h"
#include "preview/upstream_proxy.h"

namespace httplib {
class Server;
}

namespace zhost::preview {

struct SiteConfig {
  std::filesystem::path root;        // the project's folder (served when there is no upstream)
  std::optional<Upstream> upstream;  // the dev server to pass requests to
  // One line per request served from the folder (the dev server logs its own).
  std::function<void(std::string_view)> log;
};

class SiteServer {
 public:
  static Result<std::unique_ptr<SiteServer>> start(SiteConfig config);
  ~SiteServer();  // stops serving and waits for the requests in flight
  SiteServer(const SiteServer&) = delete;
  SiteServer& operator=(const SiteServer&) = delete;

  int port() const { return port_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string url() const { return origin() + "/"; }

 private:
  explicit SiteServer(SiteConfig config);
  void route();

  SiteConfig config_;
  std::unique_ptr<httplib::Server> server_;
  std::unique_ptr<TcpFront> front_;  // with a dev server: the public door, for WebSockets
  std::atomic<bool> stopping_{false};
  int port_ = 0;  // the public port
  std::thread thread_;
};

}  // namespace zhost::preview
