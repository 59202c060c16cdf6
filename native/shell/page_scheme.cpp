/*
 * register_page_scheme declares the scheme to the engine. PageSchemeHandler then answers each
 * request by mapping its path to a file under the compiled-in ":/frontend" resources, or under
 * disk_root_. It checks the host, the method, the path and, for HTML, the initiator before
 * replying. content_type_for supplies the type header.
 */
#include "shell/page_scheme.h"

#include <QBuffer>
#include <QFile>
#include <QMimeDatabase>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "shell/config.h"

namespace zr::shell {

void register_page_scheme() {
  QWebEngineUrlScheme scheme(config::kPageScheme);
  // Host syntax gives URLs a host part, which requestStarted compares with kPageHost.
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                  QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

PageSchemeHandler::PageSchemeHandler(QString disk_root, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), disk_root_(std::move(disk_root)) {}

QByteArray content_type_for(const QString& file_name) {
  static const QList<QPair<QString, QByteArray>> known = {
      {".html", "text/html"},   {".js", "text/javascript"},    {".mjs", "text/javascript"},
      {".css", "text/css"},     {".json", "application/json"}, {".svg", "image/svg+xml"},
      {".woff2", "font/woff2"}, {".woff", "font/woff"},        {".ttf", "font/ttf"},
      {".png", "image/png"},    {".jpg", "image/jpeg"},        {".webp", "image/webp"},
      {".ico", "image/x-icon"}, {".txt", "text/plain"},        {".map", "application/json"},
  };
  QByteArray type;
  // Matching is on the end of the name, so "app.js.map" gets application/json from ".map", not the
  // JavaScript type.
  for (const auto& [suffix, mime] : known) {
    if (file_name.endsWith(suffix, Qt::CaseInsensitive)) type = mime;
  }
  // A suffix missing from the list falls back to Qt's MIME database.
  if (type.isEmpty()) type = QMimeDatabase().mimeTypeForFile(file_name).name().toUtf8();
  const bool text =
      type.startsWith("text/") || type == "application/json" || type == "image/svg+xml";
  // "style.css" gives "text/css; charset=utf-8", while "logo.png" gives "image/png".
  return text ? type + "; charset=utf-8" : type;
}

void PageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  if (url.host() != config::kPageHost || job->requestMethod() != "GET") {
    job->fail(QWebEngineUrlRequestJob::UrlInvalid);
    return;
  }
  QString path = url.path();  // decoded; QUrl has already resolved "." and ".." segments
  if (path.isEmpty() || path == "/") path = QString("/") + config::kStartPage;
  // Rejects any ".." still in the path and any backslash, so the path cannot leave the file root.
  if (path.contains("..") || path.contains('\\')) {
    job->fail(QWebEngineUrlRequestJob::UrlInvalid);
    return;
  }
  // The pages themselves load only for the application's own window and frames: no other page
  // (the preview, a site) may frame them. Qt gives no response headers here, so the request's
  // initiator stands in for frame-ancestors; a load by the window itself has none.
  const QUrl initiator = job->initiator();
  // Only .html is checked: scripts, styles and images load for any initiator.
  if (path.endsWith(".html") && initiator.isValid() && !initiator.isEmpty() &&
      !(initiator.scheme() == config::kPageScheme && initiator.host() == config::kPageHost)) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  // The file is the job's child, so it is freed with the job.
  auto* file = new QFile(disk_root_.isEmpty() ? ":/frontend" + path : disk_root_ + path, job);
  if (!file->open(QIODevice::ReadOnly)) {
    // No reply took the file, so it is deleted here.
    delete file;
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  job->reply(content_type_for(path), file);
}

}  // namespace zr::shell
