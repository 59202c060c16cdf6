/*
 * Serves `rpc` requests from the agent host. serve_request_async moves the request into a detached
 * thread, which runs handle_rpc and writes rpc_reply's object to the host as one line. handle_rpc
 * checks the service rules before any platform call, and every failure becomes a failure text.
 */
#include "core/rpc.h"

#include <sys/stat.h>

#include "core/home.h"
#include "core/host.h"
#include "core/json_line.h"
#include "core/platform.h"
#include "core/service_rules.h"
#include "core/threads.h"

namespace zr {

namespace {

using nlohmann::json;

// A parameter that is missing or not text counts as the empty text.
std::string text_param(const json& params, const char* name) {
  // Non-object params, and a missing or non-text value, all read as empty.
  if (!params.is_object()) return {};
  const auto found = params.find(name);
  return found != params.end() && found->is_string() ? found->get<std::string>() : std::string();
}

Result<json> as_value(const Status& status) {
  if (!status) return fail(status.error());
  return json(nullptr);
}

// The item must resolve inside home. For a terminal app it must also be a folder, and a failed
// stat counts as not a folder.
Result<json> open_with(Platform& platform, const std::string& app, const std::string& path) {
  if (!is_openable_app(app)) return fail("это приложение открывать нельзя");
  const auto item = inside_home(path);
  if (!item) return fail("открываются только файлы внутри домашней папки");
  struct stat st;
  const bool folder = ::stat(item->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  if (is_terminal_app(app) && !folder) return fail("в терминале открываются только папки");
  return as_value(platform.open_with(app, *item));
}

}  // namespace

Result<json> handle_rpc(Platform& platform, const std::string& method, const json& params) {
  // The key is read for every method but used only by the secret methods.
  const auto key = text_param(params, "key");
  if (method == "secret.get") {
    auto found = platform.secret_get(key);
    if (!found) return fail(found.error());
    // A missing keychain item is a successful null, not a failure.
    return found.value() ? json(*found.value()) : json(nullptr);
  }
  if (method == "secret.set")
    return as_value(platform.secret_set(key, text_param(params, "value")));
  if (method == "secret.delete") return as_value(platform.secret_delete(key));
  if (method == "trash") {
    auto folder = trashable_folder(text_param(params, "path"));
    if (!folder) return fail(folder.error());
    return as_value(platform.trash(folder.value()));
  }
  if (method == "reveal") {
    const auto item = inside_home(text_param(params, "path"));
    if (!item) return fail("показываются только папки внутри домашней");
    return as_value(platform.reveal(*item));
  }
  if (method == "open.url") {
    const auto url = text_param(params, "url");
    if (!url_may_open(url)) return fail("открываются только ссылки http и https");
    return as_value(platform.open_url(url));
  }
  if (method == "openWith") {
    return open_with(platform, text_param(params, "app"), text_param(params, "path"));
  }
  return fail("неизвестный запрос " + method);
}

nlohmann::json rpc_reply(const nlohmann::json& request, const Result<nlohmann::json>& outcome) {
  // The reply echoes the request's rpc field, or null if absent, so the host can pair the reply
  // with its request.
  nlohmann::json reply{{"rpcResult", request.value("rpc", nlohmann::json())}, {"ok", outcome.ok()}};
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
