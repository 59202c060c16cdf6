#pragma once
// The main window: the web view with the application's page, and the close guard on closing.

#include <QMainWindow>
#include <QWebEnginePage>

#include <functional>

class QWebEngineProfile;
class QWebEngineView;

namespace zr::shell {

// The main page: stays on the application's own pages and grants what they use.
class MainPage : public QWebEnginePage {
  Q_OBJECT
 public:
  explicit MainPage(QWebEngineProfile* profile, QObject* parent = nullptr);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool main_frame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                int line, const QString& source) override;
};

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  // `may_close` decides a close request: false cancels it (the close guard has spoken).
  MainWindow(QWebEngineProfile* profile, std::function<bool()> may_close);
  QWebEngineView* view() const { return view_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // A window without its page is no use: the reason goes to a native dialog (and standard
  // error), never to a silent exit or an empty window.
  void watch_start();
  // Cut, copy and paste where the right-click was in a text field, the terminal or on a
  // selection.
  void edit_menu(const QPoint& at);
  void fail_to_start(const QString& why);

  QWebEngineView* view_;
  std::function<bool()> may_close_;
  bool page_shown_ = false;
};

// Whether a URL is one of the application's own pages.
bool is_app_url(const QUrl& url);

}  // namespace zr::shell
