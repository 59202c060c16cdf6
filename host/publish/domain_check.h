#pragma once
// Whether a domain already points at an address, asked of the system's resolver.

#include <string>
#include <vector>

#include "base/module.h"

namespace zhost::publish {

// The IPv4 and IPv6 addresses the name resolves to, or the resolver's reason in Russian.
Result<std::vector<std::string>> resolve_addresses(const std::string& domain);

// The `domainChecked` event for `domain` compared with the server address `ip`.
json domain_checked(const std::string& domain, const std::string& ip);

}  // namespace zhost::publish
