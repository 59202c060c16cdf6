#include "shell/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMessageBox>
#include <QWebEngineContextMenuRequest>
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
            setFeaturePermission(
                origin, feature,
                wanted && is_app_url(origin) ? PermissionGrantedByUser : PermissionDeniedByUser);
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
      if (url.scheme() == "http" || url.scheme() == "https")
        (void)open_url(url.toString().toStdString());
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

void MainPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                        int line, const QString& source) {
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
  // The pages keep the engine's menu for themselves except in text fields and the terminal,
  // where it offers the editing commands only.
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_, &QWidget::customContextMenuRequested, this, &MainWindow::edit_menu);
  setCentralWidget(view_);
  watch_start();
}

void MainWindow::edit_menu(const QPoint& at) {
  const QWebEngineContextMenuRequest* request = view_->lastContextMenuRequest();
  if (!request) return;
  const bool editable = request->isContentEditable();
  const bool selected = !request->selectedText().isEmpty();
  if (!editable && !selected) return;
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const auto add = [&](const QString& label, QWebEnginePage::WebAction action, bool enabled) {
    QAction* item = menu->addAction(label);
    item->setEnabled(enabled);
    connect(item, &QAction::triggered, view_,
            [this, action] { view_->page()->triggerAction(action); });
  };
  if (editable) add("Вырезать", QWebEnginePage::Cut, selected);
  add("Копировать", QWebEnginePage::Copy, selected);
  if (editable) {
    add("Вставить", QWebEnginePage::Paste, true);
    menu->addSeparator();
    add("Выделить всё", QWebEnginePage::SelectAll, true);
  }
  menu->popup(view_->mapToGlobal(at));
}

void MainWindow::watch_start() {
  connect(view_->page(), &QWebEnginePage::loadFinished, this, [this](bool ok) {
    if (ok) {
      page_shown_ = true;
    } else if (!page_shown_) {
      fail_to_start("Страница приложения не загрузилась (" + view_->url().toString() +
                    "): файлы приложения повреждены или не найдены. Переустановите приложение.");
    }
  });
  connect(view_->page(), &QWebEnginePage::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
            if (status == QWebEnginePage::NormalTerminationStatus) return;
            const QString why = QString("движок страниц остановился (код %1)").arg(code);
            if (!page_shown_) {
              fail_to_start("Окно не запустилось: " + why + ".");
              return;
            }
            // Once the window has run, a crash of its page is survivable: the host and the
            // conversations live on, the page starts again.
            std::fprintf(stderr, "%s\n", qPrintable(why));
            QMessageBox::warning(this, windowTitle(),
                                 "Окно перезапущено: " + why + ". Беседы и проекты сохранены.");
            page_shown_ = false;
            view_->reload();
          });
}

void MainWindow::fail_to_start(const QString& why) {
  std::fprintf(stderr, "%s\n", qPrintable(why));
  QMessageBox::critical(this, windowTitle(), why);
  QApplication::exit(1);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (may_close_ && !may_close_()) {
    event->ignore();
    return;
  }
  event->accept();
}

}  // namespace zr::shell
