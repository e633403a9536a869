#include "core/SingleInstance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <cstdio>
#include <utility>

namespace arkwell::core {

namespace {

constexpr int kTimeoutMs = 2000;
constexpr int kLockWaitMs = 10000;
// A command line is short; anything larger is not one of ours.
constexpr qint64 kMaxMessageBytes = 64 * 1024;

bool ownedPrivateFolder(const QByteArray& path) {
  struct stat st {};
  return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 077) == 0;
}

// A folder only this user can enter, and the same one whatever the
// environment says (a start from cron has no XDG_RUNTIME_DIR where the
// desktop has one, and must still find the open window): the user's runtime
// folder under /run/user, else one of our own below the temporary folder
// (made owner-only, and refused when someone else owns it), so no other user
// can take the name first.
QString runtimeFolder() {
  const QString run = QStringLiteral("/run/user/%1").arg(::getuid());
  if (ownedPrivateFolder(QFile::encodeName(run))) return run;
  const QString folder = QDir::tempPath() + QStringLiteral("/arkwellbackup-%1").arg(::getuid());
  const QByteArray native = QFile::encodeName(folder);
  ::mkdir(native.constData(), 0700);
  if (ownedPrivateFolder(native)) return folder;
  return QDir::homePath();
}

}  // namespace

QString SingleInstance::serverName(const QString& dataFolder) {
  const QByteArray hash = QCryptographicHash::hash(dataFolder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
  return runtimeFolder() + QStringLiteral("/arkwellbackup-") + QString::fromLatin1(hash) + QStringLiteral(".sock");
}

SingleInstance::SingleInstance(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {}

SingleInstance::~SingleInstance() = default;

std::optional<SingleInstance::Outcome> SingleInstance::handOverOrListen(const QStringList& arguments,
                                                                        bool waitForOutcome) {
  // Two starts at the same moment decide one after the other.
  QLockFile decision(name_ + QStringLiteral(".lock"));
  decision.tryLock(kLockWaitMs);

  QLocalSocket socket;
  socket.connectToServer(name_);
  if (socket.waitForConnected(kTimeoutMs)) {
    decision.unlock();
    QByteArray message;
    QDataStream stream(&message, QIODevice::WriteOnly);
    stream << arguments << waitForOutcome;
    socket.write(message);
    socket.waitForBytesWritten(kTimeoutMs);
    if (!waitForOutcome) {
      socket.disconnectFromServer();
      return Outcome{};
    }
    // A backup takes as long as it takes; the wait ends when the running
    // instance answers or goes away.
    QDataStream answer(&socket);
    while (true) {
      const bool connected = socket.state() == QLocalSocket::ConnectedState;
      answer.startTransaction();
      qint32 exitCode = 1;
      QString text;
      answer >> exitCode >> text;
      if (answer.commitTransaction()) return Outcome{exitCode, text};
      // Gone, or what came is not an answer: no more will come.
      if (!connected || answer.status() == QDataStream::ReadCorruptData) break;
      socket.waitForReadyRead(kTimeoutMs);
    }
    return Outcome{1, QStringLiteral("The running Arkwell Backup window ended before the backup was done.")};
  }
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // Nobody answered, and nobody else is deciding: a socket left behind by an
  // instance that crashed.
  QLocalServer::removeServer(name_);
  if (!server_->listen(name_)) {
    std::fprintf(stderr, "Cannot watch for a second start on %s: %s\n", qPrintable(name_),
                 qPrintable(server_->errorString()));
  }
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::readHandOver);
  return std::nullopt;
}

void SingleInstance::acceptHandOvers() {
  accepting_ = true;
  const QList<EarlyHandOver> early = std::exchange(early_, {});
  for (const EarlyHandOver& handOver : early) emit activationRequested(handOver.arguments, handOver.ticket);
}

void SingleInstance::answer(quint64 ticket, int exitCode, const QString& message) {
  const QPointer<QLocalSocket> socket = waiting_.take(ticket);
  if (!socket || socket->state() != QLocalSocket::ConnectedState) return;
  QByteArray bytes;
  QDataStream stream(&bytes, QIODevice::WriteOnly);
  stream << static_cast<qint32>(exitCode) << message;
  socket->write(bytes);
  socket->flush();
  socket->disconnectFromServer();
}

void SingleInstance::readHandOver() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto readArguments = [this, socket] {
      if (socket->bytesAvailable() > kMaxMessageBytes) {
        socket->abort();
        return;
      }
      QDataStream stream(socket);
      stream.startTransaction();
      QStringList arguments;
      bool waits = false;
      stream >> arguments >> waits;
      if (!stream.commitTransaction()) return;
      quint64 ticket = 0;
      if (waits) {
        ticket = ++lastTicket_;
        waiting_.insert(ticket, socket);
      }
      if (accepting_) {
        emit activationRequested(arguments, ticket);
      } else {
        early_.append({arguments, ticket});
      }
    };
    connect(socket, &QLocalSocket::readyRead, this, readArguments);
    if (socket->bytesAvailable() > 0) readArguments();
  }
}

}  // namespace arkwell::core
