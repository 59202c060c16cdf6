#pragma once
// Native services that the agent host asks for with `rpc` request lines.

#include <string>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace zr {

class Host;
class Platform;

// Runs one service. The result is the reply's `value`, the failure its `error`.
Result<nlohmann::json> handle_rpc(Platform& platform, const std::string& method,
                                  const nlohmann::json& params);

// Builds the reply object for a request and its outcome.
nlohmann::json rpc_reply(const nlohmann::json& request, const Result<nlohmann::json>& outcome);

// Serves one request on a thread of its own and writes the reply to the host.
void serve_request_async(nlohmann::json request, Host& host, Platform& platform);

}  // namespace zr
