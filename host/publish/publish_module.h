#pragma once
// Publishing from the window: the dialog's state, the top-bar button's state and the user's own
// server over SSH. The maker's zone, own domains on the maker's server and the database need
// the maker's service, which this build has not, and say so.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "agent/stop_signal.h"
#include "base/module.h"
#include "base/worker.h"
#include "publish/ssh_publisher.h"

namespace zhost::publish {

inline constexpr const char* kDefaultZone = "zezodo.app";

struct PublishSettings {
  std::string zone = kDefaultZone;  // the maker's publishing zone
  std::string ip;                   // the maker's server for own domains; none without the service
  PublisherSettings publisher;
  std::chrono::milliseconds site_check_limit{std::chrono::seconds(5)};
};

// The maker's zone and server from settings.json of the data folder (`publishZone`,
// `publishServerIp`), else the built-in zone and no server.
PublishSettings publish_settings(const std::filesystem::path& settings_file);

class PublishModule : public Module {
 public:
  // `ask_agent` hands a task to the agent in the conversation on screen.
  PublishModule(Outbox& out, Workspace& workspace, std::filesystem::path store,
                std::function<void(const std::string&)> ask_agent, PublishSettings settings = {});
  ~PublishModule() override;
  Handlers handlers() override;
  void project_changed(const std::optional<Project>& project) override;
  void shutdown() override;

 private:
  void on_ready(const json&);
  void on_open(const json&);
  void on_service_only(const json&);
  void on_db(const json&);
  void on_check_domain(const json&);
  void on_ssh(const json&);
  void on_host_key(const json&);
  void on_fix(const json&);

  void run_ssh(const Project& project, const SshTarget& target);
  void event(const std::string& project_id, const json& ev);
  void send_info();
  void send_state();
  json remembered(const std::string& project_id) const;
  void remember(const std::string& project_id, const json& fields);

  Outbox& out_;
  Workspace& workspace_;
  std::filesystem::path store_;
  std::function<void(const std::string&)> ask_agent_;
  PublishSettings settings_;
  SshPublisher publisher_;

  mutable std::mutex mutex_;
  std::string running_project_;       // the project being published, if any
  json running_ = nullptr;            // its last progress
  std::map<std::string, json> last_;  // the last finished event by project
  struct PendingKey {
    Project project;
    SshTarget target;
    HostKeys keys;
  };
  std::optional<PendingKey> pending_key_;
  std::shared_ptr<agent::StopSignal> stop_ = std::make_shared<agent::StopSignal>();
  Worker worker_{"публикация"};
};

}  // namespace zhost::publish
