#pragma once
// Requests to the intermediary must name this machine: a web page in a browser could otherwise
// point a domain of its own at 127.0.0.1 and read the project through it.

#include <string_view>

namespace zhost::preview {

// Whether a Host header names this machine's loopback (any port); an absent one is accepted.
bool loopback_host(std::string_view host_header);

}  // namespace zhost::preview
