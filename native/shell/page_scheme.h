#pragma once
// Serves the front-end files compiled into the executable on the application's own scheme.

#include <QString>
#include <QWebEngineUrlSchemeHandler>

namespace zr::shell {

// Registers the scheme with the web engine; must run before the application object exists.
void register_page_scheme();

class PageSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  // Files come from the compiled-in resources, or from `disk_root` when it is set (a developer's
  // running copy of the pages, so that edits need no rebuild).
  explicit PageSchemeHandler(QString disk_root, QObject* parent = nullptr);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  QString disk_root_;
};

// The MIME type sent for a file name, with charset=utf-8 for text.
QByteArray content_type_for(const QString& file_name);

}  // namespace zr::shell
