/*
 * Resolves a domain with the system resolver and turns the addresses into a domainChecked event
 * that tells whether the configured server address is among them.
 */
#include "publish/domain_check.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>

namespace zhost::publish {

Result<std::vector<std::string>> resolve_addresses(const std::string& domain) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // SOCK_STREAM keeps getaddrinfo from listing each address once per socket type; any repeats left
  // are filtered below.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int rc = ::getaddrinfo(domain.c_str(), nullptr, &hints, &found);
  if (rc != 0) return fail(std::string("домен не найден в DNS (") + ::gai_strerror(rc) + ")");
  std::vector<std::string> out;
  for (addrinfo* a = found; a; a = a->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    // With AF_UNSPEC the results are IPv4 or IPv6, so anything not AF_INET is read as
    // sockaddr_in6.
    const void* raw =
        a->ai_family == AF_INET
            ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr)
            : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr);
    if (::inet_ntop(a->ai_family, raw, text, sizeof text) &&
        std::find(out.begin(), out.end(), text) == out.end())
      out.emplace_back(text);
  }
  ::freeaddrinfo(found);
  return out;
}

json domain_checked(const std::string& domain, const std::string& ip) {
  auto found = resolve_addresses(domain);
  if (!found.ok())
    return {{"type", "domainChecked"},
            {"points", false},
            {"hint", "Домен пока не смотрит на сервер: " + found.error()}};
  const auto& list = found.value();
  // The address is compared as text, so ip must be written as inet_ntop writes it; an empty ip
  // never matches, and the hint below explains why.
  const bool points = !ip.empty() && std::find(list.begin(), list.end(), ip) != list.end();
  json ev = {{"type", "domainChecked"}, {"points", points}, {"addresses", list}};
  if (!points && ip.empty())
    ev["hint"] = "Адрес сервера Zezodo неизвестен: эта сборка работает без сервиса Zezodo";
  return ev;
}

}  // namespace zhost::publish
