/*
 * Handles window requests to list installed applications, open files, links and folders, reveal
 * them, and copy text. Most go through ask, which posts a native call to the worker and turns a
 * failure into a notice with a prefix for that request; success sends nothing back. Only the
 * application list produces a reply message.
 */
#include "workspace/apps.h"

#include "base/fields.h"
#include "base/notice.h"
#include "base/paths.h"
#include "workspace/clipboard.h"

namespace zhost {

Handlers AppsModule::handlers() {
  Handler open_url = [this](const json& m) {
    ask("open.url", {{"url", text_field(m, "url")}}, "Ссылка не открылась: ");
  };
  return {
      {"shell.apps",
       [this](const json&) {
         worker_.post([this] {
           json items = json::array();
           for (const auto& app : installed_apps())
             items.push_back({{"id", app.id},
                              {"name", app.name},
                              {"icon", ""},
                              {"terminal", app.terminal},
                              {"system", app.system}});
           out_.send({{"type", "shell.apps"}, {"items", items}});
         });
       }},
      {"shell.openWith",
       [this](const json& m) {
         ask("openWith", {{"app", text_field(m, "app")}, {"path", text_field(m, "path")}},
             "Не открылось: ");
       }},
      {"shell.reveal",
       [this](const json& m) {
         ask("reveal", {{"path", text_field(m, "path")}}, "Не показать: ");
       }},
      {"shell.external", open_url},
      {"openUrl", open_url},
      {"copy",
       [this](const json& m) {
         worker_.post([this, text = text_field(m, "text")] {
           Status copied = copy_to_clipboard(text);
           if (!copied.ok()) notice_error(out_, "Не скопировалось: " + copied.error());
         });
       }},
      {"shell.openDataFolder",
       [this](const json&) {
         // The data folder is shown through the same "reveal" native method as any other path.
         ask("reveal", {{"path", data_dir().string()}}, "Папка данных не открылась: ");
       }},
  };
}

void AppsModule::ask(const std::string& method, const json& params,
                     const std::string& failure_prefix) {
  // Everything is captured by value because the task runs later on the worker, after this call has
  // returned.
  worker_.post([this, method, params, failure_prefix] {
    auto result = native_.call(method, params);
    if (!result.ok()) notice_error(out_, failure_prefix + result.error());
  });
}

}  // namespace zhost
