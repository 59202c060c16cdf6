// zezodo-host: reads the window's messages line by line on standard input, answers on standard
// output, logs on standard error. Killed without notice at the application's exit, so
// everything it stores is written atomically as it goes.
#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "agent/agent_module.h"
#include "agent/connectors.h"
#include "agent/connectors_module.h"
#include "agent/secret_hold.h"
#include "base/at_rest.h"
#include "base/log.h"
#include "base/outbox.h"
#include "base/page_log.h"
#include "base/paths.h"
#include "base/router.h"
#include "base/rpc_client.h"
#include "base/worker.h"
#include "preview/page_export.h"
#include "preview/preview_module.h"
#include "publish/publish_module.h"
#include "update/update_module.h"
#include "workspace/account.h"
#include "workspace/apps.h"
#include "workspace/attachments.h"
#include "workspace/files.h"
#include "workspace/history_module.h"
#include "workspace/keys.h"
#include "workspace/project_delete.h"
#include "workspace/settings.h"
#include "workspace/workspace_module.h"

int main() {
  std::signal(SIGPIPE, SIG_IGN);
  std::ios::sync_with_stdio(false);
  namespace fs = std::filesystem;

  zhost::FdOutbox out(STDOUT_FILENO);
  // A keychain prompt waits for the user, so service requests get minutes, not seconds.
  zhost::RpcClient rpc(out, std::chrono::minutes(3));
  const fs::path data = zhost::data_dir();
  std::error_code ec;
  fs::create_directories(data, ec);
  if (ec) zhost::log_line("папка данных " + data.string() + ": " + ec.message());

  zhost::Worker worker("окно");             // the window's requests, in order
  zhost::Worker services("службы");         // requests that wait for the application's services
  zhost::Worker history_worker("история");  // versions and transfers, which may take a while
  zhost::Settings settings(data / "settings.json");
  zhost::AtRest at_rest(rpc);  // conversations and the profile, sealed with a keychain key
  zhost::WorkspaceModule workspace(out, worker, data, settings, at_rest);
  zhost::AccountModule account(out, worker, workspace, data, at_rest);
  zhost::SettingsModule settings_module(out, worker, settings);
  zhost::FilesModule files(out, worker, workspace);
  zhost::AppsModule apps(out, services, rpc);
  zhost::RememberedKeys remembered(data / "keys");
  zhost::KeysModule keys(out, services, workspace, rpc, remembered);
  zhost::HistoryModule history(
      out, history_worker, workspace, rpc, data / "history",
      [&workspace](const std::string& id) { return workspace.project_by_id(id); });
  zhost::Attachments attachments(out, worker, data / "attachments");
  workspace.set_attachments([&attachments] { return attachments.take(); });
  zhost::PageExportModule page_export(
      out, [&workspace] { return workspace.current_project(); },
      [&attachments](const fs::path& shot) {
        attachments.handle({{"type", "shell.attachPaths"}, {"paths", {shot.string()}}});
      },
      {zhost::default_browser()});
  zhost::ProjectDeleteModule deletion(out, services, workspace, rpc, remembered, history);
  workspace.set_version_saver(
      [&history](const std::string& project_id, const std::string& caption,
                 const std::string& author) { history.save_version(project_id, caption, author); });

  zhost::update::UpdateModule updates(out, data / "settings.json");

  zhost::PageLog page_log;
  zhost::Router router(rpc);
  // The account goes first: `shell.ready` must answer who is signed in before anything else.
  router.add(account);
  router.add(page_log);
  router.add(settings_module);
  router.add(workspace);
  router.add(files);
  router.add(apps);
  router.add(keys);
  router.add(history);
  router.add(deletion);
  router.add(attachments);
  router.add(page_export);
  router.add(updates);

  zhost::agent::AgentOptions agent_options;
  // What a step changes reaches every part that shows it (the preview follows the site).
  agent_options.files_changed = [&router](const zhost::Project& project,
                                          const std::vector<std::string>& paths) {
    for (zhost::Module* m : router.modules()) m->files_changed(project, paths);
  };
  agent_options.held_secrets = [&remembered, &rpc](const std::string& project_id) {
    std::vector<std::string> values;
    for (const std::string& name : remembered.names(project_id)) {
      auto got =
          rpc.call("secret.get", {{"key", zhost::RememberedKeys::keychain_key(project_id, name)}});
      if (got.ok() && got.value().is_string()) values.push_back(got.value().get<std::string>());
    }
    return values;
  };
  agent_options.user_profile = [&account] { return account.profile_for_agent(); };
  agent_options.outside = {
      [outside = data / "outside.json"] { return zhost::outside_folders(outside); },
      [outside = data / "outside.json"](const fs::path& folder) {
        return zhost::remember_outside_folder(outside, folder);
      }};
  zhost::agent::Connectors connectors(data, rpc);
  auto connectors_module = zhost::agent::make_connectors_module(out, rpc, connectors);
  router.add(*connectors_module);
  agent_options.connectors = &connectors;
  std::unique_ptr<zhost::agent::Agent> agent;
  // Every chat message passes the key check before the agent takes it.
  zhost::agent::SecretHoldModule secret_hold(
      out, services, workspace,
      [&keys](const zhost::Project& project, const std::string& name, const std::string& value) {
        return keys.save_key(project, name, value);
      },
      [&agent](const zhost::json& send) { agent->handle(send); });
  agent_options.hold_back = [&secret_hold](const zhost::json& send) {
    return secret_hold.holds(send);
  };
  agent = zhost::agent::make_agent_module(out, rpc, workspace, agent_options);
  router.add(secret_hold);
  router.add(*agent);
  // A dev server that fails to start becomes a repair task for the agent.
  auto preview = zhost::preview::make_preview_module(out, workspace, agent.get());
  router.add(*preview);
  // "Исправить агентом" becomes a task in the conversation on screen, as if typed there.
  zhost::publish::PublishModule publishing(
      out, workspace, data / "publish.json",
      [&router](const std::string& task) {
        router.line(zhost::json{{"type", "send"}, {"text", task}, {"mode", "agent"}}.dump());
      },
      zhost::publish::publish_settings(data / "settings.json"));
  router.add(publishing);

  workspace.attach(router.modules());
  workspace.start();
  zhost::log_line("хост запущен, данные в " + data.string());

  std::string line;
  while (std::getline(std::cin, line)) router.line(line);

  zhost::log_line("вход закрыт, хост завершается");
  rpc.close();
  for (zhost::Module* m : router.modules()) m->shutdown();
  // What the window asked for last (a save, say) still completes.
  worker.stop();
  services.stop();
  history_worker.stop();
  return 0;
}
