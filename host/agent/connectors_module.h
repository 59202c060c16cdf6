#pragma once
// The chat's connectors sheet: the list, switching on and off, tokens through the window's
// protected prompt, and "check", which really starts the server.

#include <memory>

#include "agent/connectors.h"
#include "base/worker.h"

namespace zhost::agent {

std::unique_ptr<Module> make_connectors_module(Outbox& out, NativeServices& native,
                                               Connectors& connectors);

}  // namespace zhost::agent
