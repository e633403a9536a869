#include "update/LocalUpdateServer.h"

#include <QDir>
#include <QFile>

namespace arkwell::test {

namespace {

bool secure(LocalUpdateServer::Protocol protocol) {
  return protocol == LocalUpdateServer::Protocol::Https;
}

// The request log beside the root, one for each protocol (an HTTP and an
// HTTPS server may serve one root); a fresh one for every server.
QString freshLog(const QString& root, LocalUpdateServer::Protocol protocol) {
  const QString log = QDir(root).absoluteFilePath(secure(protocol) ? QStringLiteral("../https-requests.log")
                                                                   : QStringLiteral("../http-requests.log"));
  QFile::remove(log);
  return log;
}

QStringList arguments(const QString& root, const QString& log, LocalUpdateServer::Protocol protocol) {
  QStringList list{QStringLiteral(ARKWELL_UPDATE_SERVER_SCRIPT), root, log};
  if (secure(protocol)) list << QStringLiteral("tls");
  return list;
}

}  // namespace

// server_ is given log_, so log_ must be declared before server_ for this initializer order to
// work; the server's own output goes to the log name plus .server.
LocalUpdateServer::LocalUpdateServer(const QString& root, Protocol protocol)
    : root_(root),
      protocol_(protocol),
      log_(freshLog(root, protocol)),
      server_(secure(protocol) ? QStringLiteral("HTTPS test server") : QStringLiteral("HTTP test server"),
              arguments(root, log_, protocol), log_ + QStringLiteral(".server")) {}

QString LocalUpdateServer::address() const {
  return QStringLiteral("127.0.0.1:%1").arg(port());
}

QString LocalUpdateServer::base() const {
  return (secure(protocol_) ? QStringLiteral("https://") : QStringLiteral("http://")) + address();
}

QString LocalUpdateServer::certificate() const {
  return QDir(root_).absoluteFilePath(QStringLiteral("../cert.pem"));
}

QStringList LocalUpdateServer::requests() const {
  QFile file(log_);
  // Before the first request there is no log, which reads as an empty list; after that there is
  // one entry for each non-empty line.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace arkwell::test
