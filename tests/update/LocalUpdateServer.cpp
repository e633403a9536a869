#include "update/LocalUpdateServer.h"

#include <QDir>
#include <QFile>

namespace arkwell::test {

namespace {

// The request log beside the root; a fresh one for every server.
QString freshLog(const QString& root) {
  const QString log = QDir(root).absoluteFilePath(QStringLiteral("../http-requests.log"));
  QFile::remove(log);
  return log;
}

}  // namespace

LocalUpdateServer::LocalUpdateServer(const QString& root)
    : root_(root),
      log_(freshLog(root)),
      server_(QStringLiteral("HTTP test server"), QStringList{QStringLiteral(ARKWELL_UPDATE_SERVER_SCRIPT), root, log_},
              log_ + QStringLiteral(".server")) {}

QString LocalUpdateServer::address() const {
  return QStringLiteral("127.0.0.1:%1").arg(port());
}

QStringList LocalUpdateServer::requests() const {
  QFile file(log_);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace arkwell::test
