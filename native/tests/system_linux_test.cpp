// The Linux system services against the real thing: the home Trash, a Secret Service and a
// session bus of the test run's own (see with_secret_service.sh), and launchers found in PATH.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "core/home.h"
#include "shell/system_services.h"
#include "testing/temp_home.h"

namespace zr::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Keychain tests run in one mode or the other depending on whether this variable is set.
bool without_secret_service() { return std::getenv("ZR_NO_SECRET_SERVICE") != nullptr; }

std::string slurp(const fs::path& file) {
  std::ifstream in(file);
  // Reads the whole file; a missing file gives an empty string because the stream is already
  // failed.
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs a shell command and returns its standard output, or an empty string if popen fails.
std::string command_output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    // Reads 256-byte pieces until fread returns 0 at the end of output.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// Launchers that only write down how they were started: "name|arguments|folder".
struct FakeLaunchers {
  testing::TempHome t;
  fs::path bin = t.outside() / "bin";
  fs::path log = t.outside() / "launched.log";
  // PATH is saved here before the constructor puts bin in front, and the destructor restores it.
  std::string saved_path = std::getenv("PATH");

  FakeLaunchers() {
    fs::create_directories(bin);
    // Each fake appends its name, arguments and working folder to one shared log, so a test sees
    // which program ran, with what and where.
    for (const char* name : {"xdg-open", "code", "x-terminal-emulator", "ghostty"}) {
      std::ofstream(bin / name) << "#!/bin/sh\necho \"$(basename \"$0\")|$*|$(pwd)\" >> '"
                                << log.string() << "'\n";
      fs::permissions(bin / name, fs::perms::owner_all);
    }
    // xdg-mime is faked too, answering with a folder handler by default.
    folder_handler("files.desktop");
    ::setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
  }
  // What the desktop names as the program for folders ("" for none).
  void folder_handler(const std::string& desktop_file) {
    // The script is rewritten on each call, so the latest answer replaces the earlier one.
    std::ofstream(bin / "xdg-mime") << "#!/bin/sh\necho '" << desktop_file << "'\n";
    fs::permissions(bin / "xdg-mime", fs::perms::owner_all);
  }
  ~FakeLaunchers() { ::setenv("PATH", saved_path.c_str(), 1); }

  std::vector<std::string> lines(size_t count) {
    // Waits up to 500 times 20 ms for the expected number of lines, since launched scripts may
    // finish after the call returns.
    for (int i = 0; i < 500 && line_list().size() < count; ++i) std::this_thread::sleep_for(20ms);
    return line_list();
  }
  std::vector<std::string> line_list() {
    std::vector<std::string> out;
    std::istringstream in(slurp(log));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    // Sorting makes the comparison independent of the order in which the scripts finished.
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST(SystemServices, TrashLandsInTheHomeTrash) {
  testing::TempHome t;
  ::unsetenv("XDG_DATA_HOME");
  const fs::path item = t.folder("Zezodo/old site");
  ASSERT_TRUE(trash_item(item));
  EXPECT_FALSE(fs::exists(item));
  EXPECT_TRUE(fs::is_directory(t.home() / ".local/share/Trash/files/old site"));
  // The trashinfo Path is percent-encoded, so the space in the folder name appears as %20.
  EXPECT_NE(slurp(t.home() / ".local/share/Trash/info/old site.trashinfo")
                .find("Path=" + t.home().string() + "/Zezodo/old%20site\n"),
            std::string::npos);
}

TEST(SystemServices, ApplicationsStartWithTheItem) {
  FakeLaunchers f;
  const fs::path site = f.t.folder("my site");
  const fs::path file = f.t.file("my site/index.html");
  // The fake PATH puts these scripts first, so no real application is started.
  ASSERT_TRUE(open_url("https://example.org/?a=1&b=2"));
  ASSERT_TRUE(open_with_app("Visual Studio Code", file));
  ASSERT_TRUE(open_with_app("Terminal", site));
  ASSERT_TRUE(open_with_app("Ghostty", site));
  // The editor gets the file and runs in the current folder. The generic terminal gets no
  // arguments and starts in the folder. The other terminal gets the folder both as a flag and as
  // its working folder.
  EXPECT_EQ(f.lines(4), (std::vector<std::string>{
                            "code|" + file.string() + "|" + fs::current_path().string(),
                            "ghostty|--working-directory=" + site.string() + "|" + site.string(),
                            "x-terminal-emulator||" + site.string(),
                            "xdg-open|https://example.org/?a=1&b=2|" + fs::current_path().string(),
                        }));
  // A listed app whose launcher is missing from PATH fails with ENOENT's system text, while an
  // unlisted app is refused by name.
  EXPECT_EQ(open_with_app("Sublime Text", file).error(), system_text(ENOENT));
  EXPECT_EQ(open_with_app("Notepad", file).error(), "это приложение открывать нельзя");
}

TEST(SystemServices, RevealOpensTheFolderWhenNoFileManagerAnswers) {
  FakeLaunchers f;
  const fs::path file = f.t.file("site/index.html");
  const fs::path project = f.t.folder("project");
  // With no file manager on the bus, reveal opens a folder with xdg-open: the parent of a file, or
  // the folder itself.
  ASSERT_TRUE(reveal_item(file));
  ASSERT_TRUE(reveal_item(project));  // a folder shows itself, not its parent
  EXPECT_EQ(f.lines(2),
            (std::vector<std::string>{
                "xdg-open|" + project.string() + "|" + fs::current_path().string(),
                "xdg-open|" + (f.t.home() / "site").string() + "|" + fs::current_path().string(),
            }));
  // When no folder handler is reported, reveal fails with a text naming the folder and runs
  // nothing.
  f.folder_handler("");
  EXPECT_EQ(reveal_item(project).error(),
            "файловый менеджер не найден — откройте папку сами: " + project.string());
}

// Stands in for a desktop file manager on D-Bus and records the URIs it is asked to show.
class FileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
 public Q_SLOTS:
  void ShowItems(const QStringList& uris, const QString&) { shown += uris; }

 public:
  QStringList shown;
};

TEST(SystemServices, RevealAsksTheFileManager) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Skips when no session bus is reachable.
  if (!bus.isConnected()) GTEST_SKIP() << "no session bus";
  FakeLaunchers f;
  FileManager manager;
  ASSERT_TRUE(bus.registerObject("/org/freedesktop/FileManager1", &manager,
                                 QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(bus.registerService("org.freedesktop.FileManager1"));
  const fs::path file = f.t.file("my site/индекс.html");
  // reveal_item waits for a D-Bus reply that the manager object only gives while this thread
  // processes events, so it runs on another thread while the loop below pumps events.
  auto revealed = std::async(std::launch::async, [&] { return reveal_item(file); });
  while (revealed.wait_for(10ms) != std::future_status::ready) QCoreApplication::processEvents();
  EXPECT_TRUE(revealed.get());
  const std::string expected =
      "file://" + f.t.home().string() + "/my%20site/%D0%B8%D0%BD%D0%B4%D0%B5%D0%BA%D1%81.html";
  EXPECT_EQ(manager.shown, QStringList{QString::fromStdString(expected)});
  // No launcher ran, so xdg-open was not used once the file manager answered.
  EXPECT_TRUE(f.line_list().empty());
  // Unregistering leaves the shared bus as it was for later tests in this process.
  bus.unregisterService("org.freedesktop.FileManager1");
  bus.unregisterObject("/org/freedesktop/FileManager1");
}

TEST(Keychain, StoresReadsAndDeletes) {
  if (without_secret_service()) GTEST_SKIP() << "run under with_secret_service.sh";
  const std::vector<std::pair<std::string, std::string>> items = {
      {"session", "token-1"}, {"ключ", "значение ✓"}, {"", "empty account"}};
  for (const auto& [key, value] : items) {
    ASSERT_TRUE(keychain_set(key, value)) << key;
  }
  for (const auto& [key, value] : items) {
    auto read = keychain_get(key);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read.value(), value) << key;
  }
  // Other programs of the desktop find it under the application's service name.
  EXPECT_EQ(command_output("secret-tool lookup server 'Zorevo RI' user session"), "token-1");
  ASSERT_TRUE(keychain_set("session", "token-2"));
  EXPECT_EQ(keychain_get("session").value(), "token-2");
  for (const auto& [key, value] : items) ASSERT_TRUE(keychain_delete(key)) << key;
  EXPECT_EQ(keychain_get("session").value(), std::nullopt);
  // Deleting an absent key succeeds, and reading it gives an empty optional rather than an error.
  EXPECT_TRUE(keychain_delete("never-set"));
  EXPECT_EQ(keychain_get("never-set").value(), std::nullopt);
}

TEST(Keychain, CallsFromManyThreadsAndTheEventLoopThreadAllFinish) {
  if (without_secret_service()) GTEST_SKIP() << "run under with_secret_service.sh";
  std::vector<std::future<std::string>> workers;
  // Six threads each set, read and delete their own key while this thread does the same, so calls
  // from any thread must complete.
  for (int i = 0; i < 6; ++i) {
    workers.push_back(std::async(std::launch::async, [i] {
      const std::string key = "worker-" + std::to_string(i);
      if (!keychain_set(key, key + "-value")) return std::string("set failed");
      auto read = keychain_get(key);
      (void)keychain_delete(key);
      // read is a result holding an optional, so both layers must hold a value.
      return read && read.value() ? *read.value() : std::string("read failed");
    }));
  }
  // This thread owns the application object, as the event-loop thread does.
  ASSERT_TRUE(keychain_set("main", "main-value"));
  EXPECT_EQ(keychain_get("main").value(), "main-value");
  ASSERT_TRUE(keychain_delete("main"));
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(workers[i].get(), "worker-" + std::to_string(i) + "-value");
  }
}

TEST(Keychain, AMissingServiceGivesItsOwnText) {
  // Runs only when the variable is set, and expects every call to fail with a non-empty text.
  if (!without_secret_service()) GTEST_SKIP() << "run with ZR_NO_SECRET_SERVICE=1 and no bus";
  const auto read = keychain_get("session");
  ASSERT_FALSE(read);
  EXPECT_FALSE(read.error().empty());
  EXPECT_FALSE(keychain_set("session", "x"));
  EXPECT_FALSE(keychain_delete("session"));
}

}  // namespace
}  // namespace zr::shell

int main(int argc, char** argv) {
  // The application object is created on this thread before any test, as the keychain and D-Bus
  // tests need.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

#include "system_linux_test.moc"
