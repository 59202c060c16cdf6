#pragma once
// The public door of the intermediary in front of a dev server. HTTP requests go on, byte for
// byte, to the intermediary's HTTP server; a WebSocket upgrade (hot reload) goes straight to the
// dev server with its Host and Origin made the dev server's own, and its bytes are then passed
// both ways untouched. The HTTP library cannot hand over an upgraded connection, hence this
// door.

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/module.h"
#include "preview/upstream_proxy.h"

namespace zhost::preview {

// Whether a request head asks for a WebSocket.
bool is_websocket_upgrade(std::string_view head);

// The head for the dev server: Host names it, and an Origin that is `own_origin` becomes its
// origin.
std::string upstream_upgrade_head(std::string_view head, const Upstream& up,
                                  const std::string& own_origin);

class TcpFront {
 public:
  // Listens on 127.0.0.1 at a free port; HTTP goes to 127.0.0.1:`http_port`.
  static Result<std::unique_ptr<TcpFront>> start(int http_port, Upstream up);
  ~TcpFront();  // closes every connection and waits for their threads
  TcpFront(const TcpFront&) = delete;
  TcpFront& operator=(const TcpFront&) = delete;

  int port() const { return port_; }

 private:
  TcpFront() = default;
  void accept_loop();
  void serve(int client, unsigned long id);
  std::string own_origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

  int listen_fd_ = -1;
  int wake_r_ = -1, wake_w_ = -1;
  int port_ = 0;
  int http_port_ = 0;
  Upstream up_;
  std::atomic<bool> closing_{false};
  std::mutex mutex_;
  std::condition_variable all_done_;
  std::map<unsigned long, std::pair<int, int>> open_;  // connection → its two sockets
  unsigned long next_id_ = 0;
  std::size_t running_ = 0;
  std::thread acceptor_;
};

}  // namespace zhost::preview
