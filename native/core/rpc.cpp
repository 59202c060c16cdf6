#include "core/rpc.h"

#include "core/host.h"
#include "core/json_line.h"
#include "core/threads.h"

namespace zr {

Result<nlohmann::json> handle_rpc(Platform&, const std::string& method, const nlohmann::json&) {
  return fail("неизвестный запрос " + method);
}

nlohmann::json rpc_reply(const nlohmann::json& request, const Result<nlohmann::json>& outcome) {
  nlohmann::json reply{{"rpcResult", request.value("rpc", nlohmann::json())},
                       {"ok", outcome.ok()}};
  if (outcome.ok()) {
    reply["value"] = outcome.value();
  } else {
    reply["error"] = outcome.error();
  }
  return reply;
}

void serve_request_async(nlohmann::json request, Host& host, Platform& platform) {
  spawn_detached([request = std::move(request), &host, &platform] {
    const auto method_it = request.find("method");
    const std::string method =
        method_it != request.end() && method_it->is_string() ? method_it->get<std::string>() : "";
    const nlohmann::json params = request.value("params", nlohmann::json());
    const auto outcome = handle_rpc(platform, method, params);
    (void)host.write(to_line(rpc_reply(request, outcome)));  // a lost reply is not reported
  });
}

}  // namespace zr
