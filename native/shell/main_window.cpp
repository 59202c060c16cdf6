#include "shell/main_window.h"

#include <QCloseEvent>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdio>

#include "shell/config.h"
#include "shell/system_services.h"

namespace zr::shell {

bool is_app_url(const QUrl& url) {
  return url.scheme() == config::kPageScheme && url.host() == config::kPageHost;
}

MainPage::MainPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
  connect(this, &QWebEnginePage::featurePermissionRequested, this,
          [this](const QUrl& origin, Feature feature) {
            const bool wanted = feature == Notifications || feature == MediaAudioCapture;
            setFeaturePermission(origin, feature,
                                 wanted && is_app_url(origin) ? PermissionGrantedByUser
                                                              : PermissionDeniedByUser);
          });
}

bool MainPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool main_frame) {
  // The window shows the application's own pages only. Frames (the preview) may go anywhere
  // their own rules allow except to the application's pages, which would share the window's
  // origin and so its bridge: of those only the chat view belongs in a frame.
  if (main_frame) return is_app_url(url);
  return !is_app_url(url) || url.path() == "/chat.html";
}

namespace {

// A window a page opens (a link with a target, window.open in the preview) never shows inside
// the application: its first address goes to the browser, then the page is gone.
class PopupToBrowser : public QWebEnginePage {
 public:
  explicit PopupToBrowser(QWebEngineProfile* profile, QObject* parent)
      : QWebEnginePage(profile, parent) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool main_frame) override {
    if (main_frame && !handed_) {
      handed_ = true;
      if (url.scheme() == "http" || url.scheme() == "https") (void)open_url(url.toString().toStdString());
      deleteLater();
    }
    return false;
  }

 private:
  bool handed_ = false;
};

}  // namespace

QWebEnginePage* MainPage::createWindow(WebWindowType) {
  return new PopupToBrowser(profile(), this);
}

void MainPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                        const QString& message, int line, const QString& source) {
  if (level == ErrorMessageLevel && qEnvironmentVariableIsSet("ZOREVO_CONSOLE")) {
    std::fprintf(stderr, "page: %s (%s:%d)\n", qPrintable(message), qPrintable(source), line);
  }
}

MainWindow::MainWindow(QWebEngineProfile* profile, std::function<bool()> may_close)
    : view_(new QWebEngineView(this)), may_close_(std::move(may_close)) {
  setObjectName(config::kWindowLabel);
  setWindowTitle(config::kWindowTitle);
  resize(config::kWindowWidth, config::kWindowHeight);
  setMinimumSize(config::kWindowMinWidth, config::kWindowMinHeight);
  view_->setPage(new MainPage(profile, view_));
  view_->setContextMenuPolicy(Qt::NoContextMenu);
  setCentralWidget(view_);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (may_close_ && !may_close_()) {
    event->ignore();
    return;
  }
  event->accept();
}

}  // namespace zr::shell
