// The application's entry point: configuration, shared state, window, menu, agent host, event loop.

#include <QApplication>
#include <QFileOpenEvent>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QResource>
#include <QTranslator>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/app_state.h"
#include "core/deep_link.h"
#include "core/menu_model.h"
#include "core/rpc.h"
#include "shell/app_paths.h"
#include "shell/bridge.h"
#include "shell/config.h"
#include "shell/facilities.h"
#include "shell/main_window.h"
#include "shell/native_menu.h"
#include "shell/page_scheme.h"
#include "shell/qt_platform.h"
#include "shell/single_instance.h"
#include "shell/window_style.h"

extern "C" const unsigned char zr_frontend_rcc[];

namespace {

using namespace zr;
using namespace zr::shell;

// Run events that reach the application object: quit requests without an exit code pass the
// close guard; links opened by the system (macOS) go to the import flow.
class RunEvents : public QObject {
 public:
  RunEvents(AppState& state, Platform& platform) : state_(state), platform_(platform) {}

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (target == qApp && event->type() == QEvent::Quit &&
        !allow_close(state_.close_guard, platform_)) {
      return true;
    }
    if (event->type() == QEvent::FileOpen) {
      const QUrl url = static_cast<QFileOpenEvent*>(event)->url();
      if (url.scheme() == config::kLinkScheme) {
        open_link(platform_, state_.host, url.toString().toStdString());
        return true;
      }
    }
    return QObject::eventFilter(target, event);
  }

 private:
  AppState& state_;
  Platform& platform_;
};

HostLaunch host_launch() {
  HostLaunch launch{
      host_executable(executable_path()), {{"ZEZODO_STUDIO_VERSION", config::kVersion}}, log_dir()};
  if (const auto resources = resource_dir()) {
    launch.extra_env.emplace_back("ZEZODO_ASSETS", (*resources / "assets").string());
  }
  return launch;
}

// Qt's own texts (file dialogs, standard buttons) in the interface's language.
void load_qt_translations(QApplication& app) {
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  auto* translator = new QTranslator(&app);
  if (translator->load(QLocale(), "qtbase", "_",
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(translator);
}

// The arguments Qt starts with: on a Linux desktop, file dialogs go through the desktop portal
// (the desktop's own dialog) unless a platform theme was chosen; without a portal Qt keeps its
// own dialog.
std::vector<char*> qt_arguments(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
#if defined(__linux__)
  static char option[] = "-platformtheme";
  static char theme[] = "xdgdesktopportal";
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORMTHEME") &&
      qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) {
    args.push_back(option);
    args.push_back(theme);
  }
#endif
  args.push_back(nullptr);
  return args;
}

}  // namespace

int main(int argc, char** argv) {
  register_page_scheme();
  QApplication::setApplicationName(config::kProductName);
  QApplication::setApplicationVersion(config::kVersion);
  QApplication::setOrganizationDomain("zorevo.ri");
  QApplication::setDesktopFileName("zorevo-ri");
  std::vector<char*> args = qt_arguments(argc, argv);
  int qt_argc = static_cast<int>(args.size()) - 1;
  QApplication app(qt_argc, args.data());
  load_qt_translations(app);
  QResource::registerResource(zr_frontend_rcc);
  QApplication::setWindowIcon(QIcon(":/shell/icon.png"));

  const QStringList start_links = links_in(app.arguments());
  if (SingleInstance::hand_over(start_links)) return 0;

  // Shared with worker threads for the whole life of the process, which may outlive main's
  // locals at exit: deliberately never destroyed.
  auto* state = new AppState();
  auto* platform = new QtPlatform();

  auto* profile = new QWebEngineProfile("zorevo-ri", &app);
  const QString storage = QString::fromStdString((data_dir() / "webengine").string());
  profile->setPersistentStoragePath(storage);
  profile->setCachePath(storage + "/cache");
  profile->installUrlSchemeHandler(
      config::kPageScheme,
      new PageSchemeHandler(qEnvironmentVariable("ZOREVO_FRONTEND_DIR"), profile));

  MainWindow window(profile, [&] { return allow_close(state->close_guard, *platform); });
  QWebEngineView* view = window.view();

  SingleInstance* instance = nullptr;
  QtFacilities facilities(&window, [&] {
    if (instance) instance->stop();
  });
  auto* bridge = new Bridge(*state, *platform, facilities, &app);
  auto* channel = new QWebChannel(view->page());
  channel->registerObject("bridge", bridge);
  view->page()->setWebChannel(channel);
  view->page()->scripts().insert(Bridge::page_script());
  platform->attach(bridge, &window, view);

  install_menu(&window, view, [state, platform](const std::string& id) {
    on_menu_event(id, state->close_guard, state->zoom, *platform);
  });
  RunEvents run_events(*state, *platform);
  app.installEventFilter(&run_events);

  // Setup: the host first, so that it runs before the page's first message; then deep links.
  if (auto started = start_host(host_launch(), state->host, state->close_guard, *platform,
                                [state, platform](nlohmann::json request) {
                                  serve_request_async(std::move(request), state->host, *platform);
                                });
      !started) {
    std::fprintf(stderr, "%s\n", started.error().c_str());
  }
  instance = new SingleInstance(
      [state, platform](const QStringList& links) {
        platform->bring_forward();
        for (const QString& link : links) open_link(*platform, state->host, link.toStdString());
      },
      &app);
  for (const QString& link : start_links) open_link(*platform, state->host, link.toStdString());

  view->setUrl(
      QUrl(QString("%1://%2/%3").arg(config::kPageScheme, config::kPageHost, config::kStartPage)));
  style_main_window(&window);
  window.show();
  const int code = app.exec();

  state->terms.close_all();
  kill_host(state->host);
  return code;
}
