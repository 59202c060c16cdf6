#include "shell/single_instance.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <unistd.h>

#include "shell/app_paths.h"
#include "shell/config.h"

namespace zr::shell {

namespace {

// One instance per user and data folder: two instances on one data folder would fight over it.
QString server_name() {
  const QByteArray folder = QByteArray::fromStdString(data_dir().string());
  const QByteArray digest = QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex();
  return QString("%1-%2-%3")
      .arg(config::kBundleId)
      .arg(static_cast<qulonglong>(::getuid()))
      .arg(QString::fromLatin1(digest.left(16)));
}

constexpr int kWaitMs = 1000;

// Whether an instance listens on the socket. Only a refused connection proves the socket was
// left behind: an instance that is alive but slow to answer keeps its socket.
bool listener_alive() {
  QLocalSocket probe;
  probe.connectToServer(server_name());
  if (probe.waitForConnected(kWaitMs)) {
    probe.abort();
    return true;
  }
  return probe.error() != QLocalSocket::ConnectionRefusedError &&
         probe.error() != QLocalSocket::ServerNotFoundError;
}

}  // namespace

QStringList links_in(const QStringList& arguments) {
  QStringList links;
  const QString prefix = QString(config::kLinkScheme) + ":";
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    if (arguments[i].startsWith(prefix)) links << arguments[i];
  }
  return links;
}

bool SingleInstance::hand_over(const QStringList& links) {
  QLocalSocket socket;
  socket.connectToServer(server_name());
  if (!socket.waitForConnected(kWaitMs)) return false;
  socket.write((links.join('\n') + "\n\n").toUtf8());
  socket.waitForBytesWritten(kWaitMs);
  socket.disconnectFromServer();
  return true;
}

SingleInstance::SingleInstance(std::function<void(const QStringList&)> on_links, QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)), on_links_(std::move(on_links)) {
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(server_name()) && !listener_alive()) {
    // A socket left behind by an instance that crashed: nobody answers on it.
    QLocalServer::removeServer(server_name());
    server_->listen(server_name());
  }
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      QPointer<QLocalSocket> guarded(socket);
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, guarded] {
        if (!guarded) return;
        const QByteArray data = guarded->peek(1 << 16);
        if (!data.endsWith("\n\n")) return;  // the whole message has not arrived yet
        guarded->readAll();
        QStringList links = QString::fromUtf8(data).split('\n', Qt::SkipEmptyParts);
        on_links_(links);
      });
    }
  });
}

void SingleInstance::stop() { server_->close(); }

}  // namespace zr::shell
