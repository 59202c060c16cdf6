#pragma once
// Updates: the about information, the check of the signed manifest (silently at start, on
// request from the window) and, for a self-contained folder, the download, verification and
// replacement of the application. Settings (settings.json of the data folder):
// `updateManifestUrl` and `updatePublicKey`, with the maker's values compiled in.

#include <filesystem>
#include <mutex>
#include <optional>

#include "base/module.h"
#include "base/worker.h"
#include "update/manifest.h"

namespace zhost::update {

inline constexpr const char* kDefaultManifestUrl = "https://zorevo.ri/dl/studio-update.json";
inline constexpr const char* kDefaultPublicKey =
    "RWTJS+dKYW1nW0z5TZ98+Vfw0KEiRy8LfmxqlVQbNeI4Uu/Bhv/JYHhf";

class UpdateModule : public Module {
 public:
  UpdateModule(Outbox& out, std::filesystem::path settings_file);
  Handlers handlers() override;
  void shutdown() override { worker_.stop(); }

 private:
  void about();
  void check(bool silent);
  void prepare();
  void install();
  Result<Release> verified_release();
  void install_event(json fields);

  Outbox& out_;
  std::filesystem::path settings_file_;
  Worker worker_{"обновления"};
  std::optional<Release> prepared_;  // used on the worker only
};

}  // namespace zhost::update
