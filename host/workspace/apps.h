#pragma once
// Editors and terminals of the application's allow-list that are installed here, and the
// requests that open things outside the window: open with, reveal, links, the data folder.

#include <string>
#include <vector>

#include "base/module.h"
#include "base/worker.h"

namespace zhost {

struct AppInfo {
  std::string id;    // the allow-list name the application's "open with" expects
  std::string name;  // shown name
  bool terminal = false;
  bool system = false;  // the file manager ("finder")
};

// One implementation per platform (apps_linux.cpp, apps_mac.cpp).
std::vector<AppInfo> installed_apps();

class AppsModule : public Module {
 public:
  AppsModule(Outbox& out, Worker& worker, NativeServices& native)
      : out_(out), worker_(worker), native_(native) {}
  Handlers handlers() override;

 private:
  void ask(const std::string& method, const json& params, const std::string& failure_prefix);

  Outbox& out_;
  Worker& worker_;
  NativeServices& native_;
};

}  // namespace zhost
