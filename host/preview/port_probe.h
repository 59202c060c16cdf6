#pragma once
// Finding the dev server's port: a free one to hand it, whether something answers on one, and
// the addresses it prints when it is up (many dev servers pick a port of their own).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/module.h"

namespace zhost::preview {

// A port on 127.0.0.1 that nothing listens on right now, chosen by the system.
Result<int> free_port();

// The loopback address ("127.0.0.1" or "::1") on which something accepts connections on
// `port`, tried in that order.
std::optional<std::string> answering_loopback(int port);

// Ports of the loopback addresses in a dev server's output ("➜ Local: http://localhost:5173/"),
// in order of appearance, terminal colour codes ignored.
std::vector<int> loopback_ports(std::string_view output);

}  // namespace zhost::preview
