// The system services on Linux: the freedesktop Trash, the Secret Service through QtKeychain,
// the file manager's D-Bus interface, xdg-open, and each allowed application's usual launcher.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QUrl>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "core/freedesktop_trash.h"
#include "core/launch.h"
#include "shell/keychain_jobs.h"
#include "shell/system_services.h"

namespace zr::shell {

namespace fs = std::filesystem;

namespace {

constexpr int kRevealTimeoutMs = 10'000;  // a file manager started on demand takes a moment

struct Launcher {
  std::string_view app;
  // Programs tried in order; empty: this application's own executable.
  std::vector<std::string_view> programs;
  bool terminal;  // started in the folder rather than given it
};

// The desktop's own terminal, whichever the system has.
const std::vector<std::string_view> kDesktopTerminals = {"x-terminal-emulator", "gnome-terminal",
                                                         "konsole", "xfce4-terminal"};

// The program each allowed application is started with on a Linux desktop (the host lists an
// application as installed by the same names). Terminals without a Linux build of their own
// open the desktop's terminal.
const std::array<Launcher, 11> kLaunchers = {{
    {"Visual Studio Code", {"code"}, false},
    {"Cursor", {"cursor"}, false},
    {"Windsurf", {"windsurf"}, false},
    {"Zed", {"zed"}, false},
    {"Sublime Text", {"subl"}, false},
    {"WebStorm", {"webstorm"}, false},
    {"Zorevo RI", {}, false},
    {"Terminal", kDesktopTerminals, true},
    {"iTerm", kDesktopTerminals, true},
    {"Warp", {"warp-terminal"}, true},
    {"Ghostty", {"ghostty"}, true},
}};

std::string own_executable() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("zorevo-ri") : exe.string();
}

bool shown_by_file_manager(const fs::path& item) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                                     "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", "ShowItems");
  const QUrl url = QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(item.string())));
  call << QStringList{url.toString(QUrl::FullyEncoded)} << QString();
  return bus.call(call, QDBus::Block, kRevealTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

}  // namespace

Status trash_item(const fs::path& item) { return move_to_home_trash(item); }

Result<std::optional<std::string>> keychain_get(const std::string& key) {
  return keychain::read(key);
}
Status keychain_set(const std::string& key, const std::string& value) {
  return keychain::write(key, value);
}
Status keychain_delete(const std::string& key) { return keychain::remove(key); }

// Whether the desktop names a program for opening folders; xdg-open would otherwise fail
// after the fact, unseen.
bool folders_have_a_handler() {
  QProcess query;
  query.start("xdg-mime", {"query", "default", "inode/directory"});
  if (!query.waitForFinished(kRevealTimeoutMs)) return false;
  return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}

Status reveal_item(const fs::path& item) {
  if (shown_by_file_manager(item)) return {};
  // A folder (a project) opens itself; a file, the folder it lies in.
  std::error_code ec;
  const fs::path folder = fs::is_directory(item, ec) ? item : item.parent_path();
  if (!folders_have_a_handler())
    return fail("файловый менеджер не найден — откройте папку сами: " + folder.string());
  return launch_detached({"xdg-open", folder.string()});
}

Status open_url(const std::string& url) { return launch_detached({"xdg-open", url}); }

namespace {

Status launch(const std::string& program, const Launcher& launcher, const fs::path& item) {
  if (!launcher.terminal) return launch_detached({program, item.string()});
  if (program == "ghostty") {
    return launch_detached({program, "--working-directory=" + item.string()}, item);
  }
  return launch_detached({program}, item);
}

}  // namespace

Status open_with_app(const std::string& app, const fs::path& item) {
  for (const auto& launcher : kLaunchers) {
    if (launcher.app != app) continue;
    if (launcher.programs.empty()) return launch(own_executable(), launcher, item);
    std::optional<Status> first_failure;
    for (const std::string_view program : launcher.programs) {
      auto started = launch(std::string(program), launcher, item);
      if (started) return started;
      if (!first_failure) first_failure = std::move(started);
    }
    return *first_failure;  // the system's text for the usual launcher
  }
  return fail("это приложение открывать нельзя");
}

}  // namespace zr::shell
