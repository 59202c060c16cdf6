/*
 * Carries out each Platform call. Events go to the bridge, window actions go through the Qt event
 * loop, and trash, keychain, reveal and URL calls go to the system_services functions. Until
 * attach runs, or after the bridge or view is destroyed, the guarded pointers are null and emit,
 * emit_text and set_zoom do nothing.
 */
#include "shell/qt_platform.h"

#include <QApplication>
#include <QWebEngineView>

#include "shell/bridge.h"
#include "shell/system_services.h"

namespace zr::shell {

void QtPlatform::attach(Bridge* bridge, QWidget* window, QWebEngineView* view) {
  bridge_ = bridge;
  window_ = window;
  view_ = view;
}

void QtPlatform::emit(const std::string& event, const nlohmann::json& payload) {
  // data() is null once the bridge has been destroyed, and the event is then dropped.
  if (Bridge* bridge = bridge_.data()) bridge->post_event(event, payload);
}

void QtPlatform::emit_text(const std::string& event, std::string json) {
  if (Bridge* bridge = bridge_.data()) bridge->post_event_text(event, json);
}

void QtPlatform::bring_forward() {
  // Queued on qApp, so the window is shown on the event-loop thread whichever thread calls this.
  // The captured pointer is checked when the call runs.
  QMetaObject::invokeMethod(
      qApp,
      [window = window_] {
        if (!window) return;
        if (window->isMinimized()) window->showNormal();
        window->show();
        window->raise();
        window->activateWindow();
      },
      Qt::QueuedConnection);
}

void QtPlatform::exit(int code) {
  // Queued, so the caller returns before the loop ends.
  QMetaObject::invokeMethod(
      qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

void QtPlatform::set_zoom(double factor) {
  if (view_) view_->setZoomFactor(factor);
}

Status QtPlatform::trash(const std::filesystem::path& item) { return trash_item(item); }

Result<std::optional<std::string>> QtPlatform::secret_get(const std::string& key) {
  return keychain_get(key);
}

Status QtPlatform::secret_set(const std::string& key, const std::string& value) {
  return keychain_set(key, value);
}

Status QtPlatform::secret_delete(const std::string& key) { return keychain_delete(key); }

Status QtPlatform::reveal(const std::filesystem::path& item) { return reveal_item(item); }

// The shell:: prefix is needed because this member hides the free function of the same name.
Status QtPlatform::open_url(const std::string& url) { return shell::open_url(url); }

Status QtPlatform::open_with(const std::string& app, const std::filesystem::path& item) {
  return open_with_app(app, item);
}

}  // namespace zr::shell
