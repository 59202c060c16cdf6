/*
 * Runs the update flow on the module's own worker. Each check reads the settings, fetches the
 * manifest and its ".minisig", verifies it with the configured key and parses this platform's
 * entry, then reports to the window. prepare keeps a verified newer release with a pinned package
 * in prepared_. install consumes it: it downloads beside the application folder, checks size and
 * hash, fetches and checks the package's own signature, then replaces the folder. Settings are
 * read again on every check and install.
 */
#include "update/update_module.h"

#include <fstream>
#include <iterator>

#include "base/atomic_file.h"
#include "base/log.h"
#include "base/version.h"
#include "update/app_folder.h"
#include "update/fetch.h"
#include "update/minisign.h"
#include "update/package_check.h"

namespace zhost::update {

namespace fs = std::filesystem;

namespace {

// Download caps: 1 MiB for the manifest, 64 KiB for any signature, 1 GiB for a package.
constexpr std::size_t kManifestLimit = 1 << 20;
constexpr std::size_t kSignatureLimit = 1 << 16;
constexpr std::size_t kPackageLimit = std::size_t(1) << 30;

struct Config {
  std::string manifest_url = kDefaultManifestUrl;
  std::string public_key = kDefaultPublicKey;
};

// A missing, unreadable or non-object settings file keeps both defaults; each key overrides only
// when it holds a string.
Config config(const fs::path& settings_file) {
  Config c;
  json s = read_json_or(settings_file, json::object());
  if (!s.is_object()) return c;
  if (s.contains("updateManifestUrl") && s["updateManifestUrl"].is_string())
    c.manifest_url = s["updateManifestUrl"];
  if (s.contains("updatePublicKey") && s["updatePublicKey"].is_string())
    c.public_key = s["updatePublicKey"];
  return c;
}

// Forms keys such as "linux-x86_64", the form the manifest's package table uses.
std::string platform_key() {
  SystemInfo s = system_info();
  return s.platform + "-" + s.arch;
}

Result<std::string> signed_text(const std::string& url, std::size_t limit, const PublicKey& key,
                                const char* what) {
  // The body returned is the exact text that was verified, so the manifest is parsed from the
  // signed bytes. A failed signature fetch is reported as "not signed", whatever the cause.
  auto body = fetch_text(url, limit);
  if (!body.ok()) return body;
  auto signature = fetch_text(url + ".minisig", kSignatureLimit);
  if (!signature.ok()) return fail(std::string(what) + " не подписан");
  auto checked = verify(body.value(), signature.value(), key);
  if (!checked.ok()) return fail(std::string(what) + ": " + checked.error());
  return body;
}

}  // namespace

UpdateModule::UpdateModule(Outbox& out, fs::path settings_file)
    : out_(out), settings_file_(std::move(settings_file)) {}

Handlers UpdateModule::handlers() {
  return {
      {"shell.ready",
       [this](const json&) {
         // At start-up the about information goes first, then a silent check, which may also bring
         // the chat's banner.
         worker_.post([this] {
           about();
           check(true);
         });
       }},
      {"shell.checkUpdates",
       [this](const json& m) {
         // Only a JSON true makes the check silent; a missing or other value gives false.
         bool silent = m.value("silent", json(false)) == true;
         worker_.post([this, silent] { check(silent); });
       }},
      {"update.prepare", [this](const json&) { worker_.post([this] { prepare(); }); }},
      {"update.install", [this](const json&) { worker_.post([this] { install(); }); }},
      // "Обновить" in the chat's banner: the window runs the same install as its own button.
      {"updateNow",
       [this](const json&) {
         // Nothing runs on the worker: the window is asked to start its own install.
         out_.send({{"type", "shell.selfUpdate"}});
       }},
  };
}

void UpdateModule::about() {
  SystemInfo s = system_info();
  out_.send({{"type", "shell.aboutInfo"},
             {"version", app_version()},
             {"platform", s.platform},
             {"arch", s.arch},
             {"updater", self_contained_folder().has_value()}});
}

Result<Release> UpdateModule::verified_release() {
  Config c = config(settings_file_);
  auto key = parse_public_key(c.public_key);
  if (!key.ok()) return fail(key.error());
  auto manifest = signed_text(c.manifest_url, kManifestLimit, key.value(), "манифест обновлений");
  if (!manifest.ok()) return fail(manifest.error());
  return parse_manifest(manifest.value(), platform_key());
}

void UpdateModule::check(bool silent) {
  auto release = verified_release();
  json info = release.ok() ? update_info(release.value(), app_version())
                           : json{{"state", "error"}, {"error", release.error()}};
  if (!release.ok()) log_line("обновления: " + release.error());
  info["type"] = "shell.updateInfo";
  info["silent"] = silent;
  out_.send(info);
  // The banner comes with the start-up check only: a requested check shows its own answer.
  if (silent && release.ok()) {
    if (auto banner = update_banner(release.value(), app_version())) out_.send(*banner);
  }
}

void UpdateModule::install_event(json fields) {
  fields["type"] = "shell.updateInstall";
  out_.send(fields);
}

void UpdateModule::prepare() {
  // Cleared first, so a failed or fruitless prepare leaves nothing for install to use.
  prepared_.reset();
  auto release = verified_release();
  if (!release.ok()) return install_event({{"event", "failed"}, {"error", release.error()}});
  json info = update_info(release.value(), app_version());
  // Only a release newer than the running one ("available") that has a package for this platform
  // is offered.
  if (info["state"] != "available" || !release.value().package)
    return install_event({{"event", "none"}});
  if (Status p = pinned(*release.value().package); !p.ok())
    return install_event({{"event", "failed"}, {"error", p.error()}});
  prepared_ = release.value();
  install_event({{"event", "found"}, {"version", prepared_->version}});
}

void UpdateModule::install() {
  auto fail = [this](const std::string& error) {
    log_line("обновление: " + error);
    install_event({{"event", "failed"}, {"error", error}});
  };
  auto folder = self_contained_folder();
  if (!folder)
    return fail("приложение установлено пакетом системы — обновите его менеджером пакетов");
  if (!prepared_ || !prepared_->package)
    return fail("обновитель не нашёл новой версии — попробуйте «Скачать»");
  // Copied, then cleared: each prepared release serves one install attempt, and a retry needs a
  // new prepare.
  const Package package = *prepared_->package;
  const std::string version = prepared_->version;
  prepared_.reset();

  Config c = config(settings_file_);
  auto key = parse_public_key(c.public_key);
  if (!key.ok()) return fail(key.error());
  // The download sits beside the folder as a hidden file, e.g. folder /opt/app gives
  // /opt/.app.download.
  fs::path file = folder->parent_path() / ("." + folder->filename().string() + ".download");
  std::error_code ec;
  // Removal errors go into ec and are not reported.
  auto remove_download = [&] { fs::remove(file, ec); };
  Status got = fetch_to_file(
      package.url, file, kPackageLimit,
      [this](std::int64_t total) {
        install_event({{"event", "started"}, {"total", total}});
      },
      [this](std::size_t chunk) {
        install_event({{"event", "progress"}, {"chunk", chunk}});
      });
  if (!got.ok()) {
    remove_download();
    return fail(got.error());
  }
  install_event({{"event", "finished"}});
  if (Status matches = check_download(file, package); !matches.ok()) {
    remove_download();
    return fail("пакет обновления: " + matches.error());
  }
  auto signature = fetch_text(package.url + ".minisig", kSignatureLimit);
  std::ifstream in(file, std::ios::binary);
  // The whole package is read into memory for verify, bounded by the size already checked against
  // the manifest.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto checked =
      signature.ok() ? verify(bytes, signature.value(), key.value()) : zr::fail("не подписан");
  if (!checked.ok()) {
    remove_download();
    return fail("пакет обновления: " + checked.error());
  }
  // The download is removed whether the replacement succeeded or not.
  Status replaced = replace_folder(*folder, file, version);
  remove_download();
  if (!replaced.ok()) return fail(replaced.error());
  log_line("обновление: установлена версия " + version);
  install_event({{"event", "installed"}});
}

}  // namespace zhost::update
