#include "shell/single_instance.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

namespace kelvrane::shell {

namespace {
constexpr int kConnectMilliseconds = 1000;
const QByteArray kShowRequest = QByteArrayLiteral("show\n");
}  // namespace

struct SingleInstance::Guard {
  QLocalServer* server = nullptr;  // a child of the guard object
};

QString SingleInstanceName(const QString& windowTitle) {
  const QString hash = QString::fromLatin1(
      QCryptographicHash::hash(windowTitle.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir(runtime).exists()) {
    return QDir(runtime).filePath(QStringLiteral("kelvrane-") + hash);
  }
  return QDir(QDir::tempPath())
      .filePath(QStringLiteral("kelvrane-%1-%2").arg(::getuid()).arg(hash));
}

SingleInstance::SingleInstance(const QString& windowTitle, QObject* parent)
    : QObject(parent), name_(SingleInstanceName(windowTitle)), guard_(std::make_unique<Guard>()) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::SignalRunningCopy() {
  QLocalSocket socket;
  socket.connectToServer(name_);
  if (!socket.waitForConnected(kConnectMilliseconds)) {
    return false;
  }
  socket.write(kShowRequest);
  socket.waitForBytesWritten(kConnectMilliseconds);
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) {
    socket.waitForDisconnected(kConnectMilliseconds);
  }
  return true;
}

bool SingleInstance::Listen(QWidget& /*window*/) {
  // The window comes forward through showRequested.
  auto* server = new QLocalServer(this);
  guard_->server = server;
  server->setSocketOptions(QLocalServer::UserAccessOption);
  // Nobody answered, so a socket left behind by a copy that crashed is stale.
  QLocalServer::removeServer(name_);
  if (!server->listen(name_)) {
    return false;
  }
  connect(server, &QLocalServer::newConnection, this, [this, server] {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      auto read = [this, socket] {
        if (socket->readAll().contains("show")) {
          emit showRequested();
        }
      };
      connect(socket, &QLocalSocket::readyRead, this, read);
      if (socket->bytesAvailable() > 0) {
        read();
      }
    }
  });
  return true;
}

}  // namespace kelvrane::shell
