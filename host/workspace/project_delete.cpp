#include "workspace/project_delete.h"

#include "base/fields.h"
#include "core/service_rules.h"
#include "workspace/conversations.h"
#include "workspace/history_module.h"
#include "workspace/keys.h"
#include "workspace/workspace_module.h"

namespace zhost {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCountCap = 100000;

struct Size {
  std::size_t files = 0;
  std::uintmax_t bytes = 0;
  bool more = false;
};

Size measure(const fs::path& root) {
  Size s;
  std::error_code ec;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
  for (fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    if (s.files == kCountCap) {
      s.more = true;
      break;
    }
    ++s.files;
    s.bytes += it->file_size(ec);
  }
  return s;
}

}  // namespace

Handlers ProjectDeleteModule::handlers() {
  return {
      {"project.deletePlan",
       [this](const json& m) {
         worker_.post([this, path = text_field(m, "path")] { plan(path); });
       }},
      {"project.delete",
       [this](const json& m) {
         worker_.post([this, path = text_field(m, "path"), confirm = text_field(m, "confirm")] {
           remove(path, confirm);
         });
       }},
  };
}

void ProjectDeleteModule::plan(const std::string& path) {
  auto project = workspace_.find_project(path);
  json plan = {{"type", "shell.deletePlan"},
               {"path", path},
               {"name", project ? project->name : ""},
               {"files", 0},
               {"more", false},
               {"bytes", 0},
               {"chats", 0},
               {"keys", json::array()},
               {"site", nullptr},
               {"platform", false},
               {"history", false},
               {"memory", false}};
  if (!project) {
    plan["blocked"] = "Этого проекта нет в списке.";
    out_.send(plan);
    return;
  }
  Size size = measure(project->root);
  plan["files"] = size.files;
  plan["more"] = size.more;
  plan["bytes"] = size.bytes;
  plan["chats"] = workspace_.conversations().list(project->id).size();
  plan["keys"] = keys_.names(project->id);
  std::string own = history_.remote_url(project->id);
  if (!own.empty()) plan["own"] = own;
  auto trashable = zr::trashable_folder(project->root.string());
  if (!trashable) plan["blocked"] = "Папку нельзя убрать в Корзину: " + trashable.error();
  out_.send(plan);
}

void ProjectDeleteModule::remove(const std::string& path, const std::string& confirm) {
  auto result = [&](bool ok, const std::string& text) {
    json message = {{"type", "shell.deleteResult"}, {"path", path}, {"ok", ok}};
    if (!text.empty()) message["text"] = text;
    out_.send(message);
  };
  auto progress = [&](const std::string& text) {
    out_.send({{"type", "shell.deleteProgress"}, {"path", path}, {"text", text}});
  };
  auto project = workspace_.find_project(path);
  if (!project) return result(false, "Этого проекта нет в списке.");
  if (confirm != project->name) return result(false, "Имя проекта введено неверно.");

  progress("Убираю папку в Корзину…");
  auto trashed = native_.call("trash", {{"path", project->root.string()}});
  if (!trashed.ok()) return result(false, "Папка не убрана в Корзину: " + trashed.error());

  progress("Удаляю беседы, ключи и историю…");
  Status chats = workspace_.conversations().remove_project(project->id);
  for (const auto& name : keys_.names(project->id))
    native_.call("secret.delete", {{"key", RememberedKeys::keychain_key(project->id, name)}});
  keys_.forget_project(project->id);
  history_.forget_project(project->id);
  workspace_.forget_project(project->root);
  result(chats.ok(), chats.ok() ? "" : "Папка в Корзине, но беседы не удалились: " + chats.error());
}

}  // namespace zhost
