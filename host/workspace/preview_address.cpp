#include "workspace/preview_address.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "base/atomic_file.h"
#include "core/cloexec_fd.h"

namespace zhost {

namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Path and query as the browser gets them: no white space or control characters, which
// could make it a different address than the one shown.
bool plain_path(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  return std::none_of(path.begin(), path.end(),
                      [](unsigned char c) { return c <= 0x20 || c == 0x7F; });
}

std::optional<int> port_of(const std::string& digits) {
  if (digits.empty() || digits.size() > 5 ||
      !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
    return std::nullopt;
  int port = std::stoi(digits);
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

}  // namespace

Result<PageAddress> preview_page_address(const std::string& origin,
                                         const std::optional<std::string>& path) {
  auto refuse = [] { return fail(kNotLocalPreview); };
  const std::string scheme = "http://";
  if (lower(origin.substr(0, scheme.size())) != scheme) return refuse();
  const std::size_t end = origin.find_first_of("/?#", scheme.size());
  const std::string authority = lower(origin.substr(scheme.size(), end - scheme.size()));

  PageAddress address;
  std::string port_text;
  if (authority.rfind("[::1]", 0) == 0) {
    address.host = "::1";
    port_text = authority.substr(5);
  } else {
    const std::size_t colon = authority.find(':');
    address.host = authority.substr(0, colon);
    if (colon != std::string::npos) port_text = authority.substr(colon);
    if (address.host != "127.0.0.1" && address.host != "localhost") return refuse();
  }
  if (!port_text.empty()) {
    auto port = port_text[0] == ':' ? port_of(port_text.substr(1)) : std::nullopt;
    if (!port) return refuse();
    address.port = *port;
  }

  std::string page = path.value_or(end == std::string::npos ? "/" : origin.substr(end));
  page = page.substr(0, page.find('#'));
  if (page.empty() || page[0] == '?') page = "/" + page;
  if (!plain_path(page)) return refuse();
  const std::string shown_host = address.host == "::1" ? "[::1]" : address.host;
  address.url = scheme + shown_host + ":" + std::to_string(address.port) + page;
  return address;
}

Status preview_answers(const PageAddress& address, std::chrono::milliseconds limit) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(address.port);
  if (int rc = ::getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found); rc != 0)
    return fail(::gai_strerror(rc));
  std::string last = "нет адреса";
  for (addrinfo* a = found; a; a = a->ai_next) {
    int fd = zr::socket_cloexec(a->ai_family, a->ai_socktype, a->ai_protocol, true);
    if (fd < 0) continue;
    int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      rc = ::poll(&p, 1, static_cast<int>(limit.count())) == 1 ? 0 : -1;
      int err = rc == 0 ? 0 : ETIMEDOUT;
      socklen_t len = sizeof err;
      if (rc == 0) ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
      errno = err;
      rc = err == 0 ? 0 : -1;
    }
    if (rc != 0) last = system_error_text(errno);
    ::close(fd);
    if (rc == 0) {
      ::freeaddrinfo(found);
      return {};
    }
  }
  ::freeaddrinfo(found);
  return fail(last);
}

}  // namespace zhost
