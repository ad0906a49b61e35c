#include "shell/single_instance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>

namespace kelvrane::shell {

namespace {
constexpr int kConnectMilliseconds = 1000;
const QByteArray kShowRequest = QByteArrayLiteral("show\n");

// Whether `folder` is a folder itself (no link) that only this user may look into or add to:
// owned by the user, no access for group or others. A socket in it cannot be bound first, or
// replaced, by another user.
bool IsPrivateFolder(const QString& folder) {
  struct stat info {};
  return !folder.isEmpty() && ::lstat(QFile::encodeName(folder).constData(), &info) == 0 &&
         S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// Where the channel's socket lives: the user's runtime folder when it is private, else a
// private folder of the program's in the user's cache folder, made on first use. Never a
// shared folder such as /tmp, where another user could take a fixed name first. Empty when
// neither is private (a folder of that name left open): then there is no channel.
QString ChannelFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (IsPrivateFolder(runtime)) {
    return runtime;
  }
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (cache.isEmpty() || !QDir().mkpath(cache)) {
    return {};
  }
  const QString own = QDir(cache).filePath(QStringLiteral("kelvrane-channel"));
  ::mkdir(QFile::encodeName(own).constData(), 0700);  // fails when it is there already
  return IsPrivateFolder(own) ? own : QString();
}
}  // namespace

struct SingleInstance::Guard {
  QLocalServer* server = nullptr;  // a child of the guard object
};

QString SingleInstanceName(const QString& windowTitle) {
  const QString hash = QString::fromLatin1(
      QCryptographicHash::hash(windowTitle.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
  const QString folder = ChannelFolder();
  return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("kelvrane-") + hash);
}

SingleInstance::SingleInstance(const QString& windowTitle, QObject* parent)
    : QObject(parent), name_(SingleInstanceName(windowTitle)), guard_(std::make_unique<Guard>()) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::SignalRunningCopy() {
  if (name_.isEmpty()) {
    return false;  // no private place for the channel: this copy runs as if alone
  }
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
  if (name_.isEmpty()) {
    return false;
  }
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
