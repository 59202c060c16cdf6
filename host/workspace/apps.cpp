#include "workspace/apps.h"

#include "base/notice.h"
#include "base/paths.h"
#include "workspace/clipboard.h"

namespace zhost {

bool AppsModule::handle(const json& m) {
  const std::string type = m["type"];
  auto text = [&](const char* key) {
    auto it = m.find(key);
    return it != m.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  if (type == "shell.apps") {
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
  } else if (type == "shell.openWith") {
    ask("openWith", {{"app", text("app")}, {"path", text("path")}}, "Не открылось: ");
  } else if (type == "shell.reveal") {
    ask("reveal", {{"path", text("path")}}, "Не показать: ");
  } else if (type == "shell.external" || type == "openUrl") {
    ask("open.url", {{"url", text("url")}}, "Ссылка не открылась: ");
  } else if (type == "copy") {
    worker_.post([this, text = text("text")] {
      Status copied = copy_to_clipboard(text);
      if (!copied.ok()) notice_error(out_, "Не скопировалось: " + copied.error());
    });
  } else if (type == "shell.openDataFolder") {
    ask("reveal", {{"path", data_dir().string()}}, "Папка данных не открылась: ");
  } else {
    return false;
  }
  return true;
}

void AppsModule::ask(const std::string& method, const json& params,
                     const std::string& failure_prefix) {
  worker_.post([this, method, params, failure_prefix] {
    auto result = native_.call(method, params);
    if (!result.ok()) notice_error(out_, failure_prefix + result.error());
  });
}

}  // namespace zhost
