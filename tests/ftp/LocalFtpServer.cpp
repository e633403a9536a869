#include "ftp/LocalFtpServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace arkwell::test {

namespace {

QString serverScript() {
  return QStringLiteral(ARKWELL_FTP_SERVER_SCRIPT);
}

}  // namespace

LocalFtpServer::LocalFtpServer(const QString& root, const QStringList& faults) : root_(root) {
  log_ = QDir(root).absoluteFilePath(QStringLiteral("../ftp-commands.log"));
  QFile::remove(log_);
  for (const QString& fault : faults) {
    if (fault.startsWith(QLatin1String("tls:"))) certificate_ = fault.mid(4) + QStringLiteral("/cert.pem");
  }
  QStringList arguments{serverScript(), root, QString::fromLatin1(kUser), QString::fromLatin1(kPassword), log_};
  // The server's own log stays beside the command log, out of the test output.
  process_.setStandardErrorFile(log_ + QStringLiteral(".server"));
  process_.start(QStringLiteral("/usr/bin/python3"), arguments + faults);
  if (!process_.waitForStarted(10000)) {
    ADD_FAILURE() << "cannot start the FTP test server: " << process_.errorString().toStdString();
    return;
  }
  QByteArray line;
  while (!line.contains('\n') && process_.waitForReadyRead(20000)) line += process_.readAllStandardOutput();
  if (!line.startsWith("PORT ")) {
    ADD_FAILURE() << "the FTP test server did not start: " << line.toStdString();
    return;
  }
  port_ = line.mid(5).trimmed().toInt();
}

LocalFtpServer::~LocalFtpServer() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.closeWriteChannel();
  if (!process_.waitForFinished(5000)) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

ftp::FtpEndpoint LocalFtpServer::endpoint(const QString& name) const {
  ftp::FtpEndpoint e;
  e.name = name;
  e.host = QStringLiteral("127.0.0.1");
  e.port = port_;
  e.user = QString::fromLatin1(kUser);
  e.password = QString::fromLatin1(kPassword);
  e.passive = true;
  e.tls = !certificate_.isEmpty();
  return e;
}

QStringList LocalFtpServer::commands() const {
  QFile file(log_);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int LocalFtpServer::logins() const {
  return static_cast<int>(commands().filter(QRegularExpression(QStringLiteral("^PASS "))).size());
}

}  // namespace arkwell::test
