/*
 * Works out the application's folders per platform from HOME, the XDG variables and the running
 * executable's location. An XDG variable counts only when set, non-empty and absolute; otherwise
 * the folder under HOME is used. An unset or empty HOME gives nothing.
 */
#include "shell/app_paths.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <cstdlib>

#include "shell/config.h"

namespace zr::shell {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> home() {
  const char* h = std::getenv("HOME");
  if (!h || !*h) return std::nullopt;
  return fs::path(h);
}

std::optional<fs::path> xdg(const char* variable, const char* fallback_under_home) {
  if (const char* v = std::getenv(variable); v && *v && fs::path(v).is_absolute()) {
    return fs::path(v);
  }
  if (auto h = home()) return *h / fallback_under_home;
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> log_dir() {
#ifdef __APPLE__
  if (auto h = home()) return *h / "Library" / "Logs" / config::kBundleId;
  return std::nullopt;
#else
  if (auto base = xdg("XDG_STATE_HOME", ".local/state")) return *base / config::kBundleId;
  return std::nullopt;
#endif
}

fs::path data_dir() {
#ifdef __APPLE__
  if (auto h = home()) return *h / "Library" / "Application Support" / config::kBundleId;
#else
  if (auto base = xdg("XDG_DATA_HOME", ".local/share")) return *base / config::kBundleId;
#endif
  // data_dir always yields a folder: with neither source available it falls back to the system
  // temporary folder.
  return fs::temp_directory_path() / config::kBundleId;
}

std::optional<fs::path> executable_path() {
  const QString path = QCoreApplication::applicationFilePath();
  if (path.isEmpty()) return std::nullopt;
  return fs::path(path.toStdString());
}

std::optional<fs::path> resource_dir() {
  const auto exe = executable_path();
  if (!exe || !exe->has_parent_path()) return std::nullopt;
#ifdef __APPLE__
  // Contents/MacOS/app gives Contents/Resources.
  return exe->parent_path().parent_path() / "Resources";
#else
  // Two levels up from the executable: /opt/x/bin/app gives /opt/x/share/zorevo-ri.
  return exe->parent_path().parent_path() / "share" / "zorevo-ri";
#endif
}

}  // namespace zr::shell
