/*
 * Starts a script-driven FTP server through ScriptServer, passing the root, the login, a
 * command-log path and any faults. It then reads that log back to tell the test which commands and
 * logins occurred. The log sits one folder above the root and is deleted before each server
 * starts, so it covers only this server.
 */
#include "ftp/LocalFtpServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace arkwell::test {

namespace {

// The command log beside the root; a fresh one for every server.
QString freshLog(const QString& root) {
  // The log path is resolved from root + "/..", so the log is not inside the folder the server
  // shares.
  const QString log = QDir(root).absoluteFilePath(QStringLiteral("../ftp-commands.log"));
  QFile::remove(log);
  return log;
}

QString certificateOf(const QStringList& faults) {
  for (const QString& fault : faults) {
    // The first "tls:DIR" fault gives DIR/cert.pem; mid(4) drops the "tls:" prefix.
    if (fault.startsWith(QLatin1String("tls:"))) return fault.mid(4) + QStringLiteral("/cert.pem");
  }
  return {};
}

}  // namespace

// The server's own log stays beside the command log, out of the test output.
LocalFtpServer::LocalFtpServer(const QString& root, const QStringList& faults)
    : root_(root),
      log_(freshLog(root)),
      certificate_(certificateOf(faults)),
      server_(QStringLiteral("FTP test server"),
              QStringList{QStringLiteral(ARKWELL_FTP_SERVER_SCRIPT), root, QString::fromLatin1(kUser),
                          QString::fromLatin1(kPassword), log_} +
                  faults,
              log_ + QStringLiteral(".server")) {}

LocalFtpServer::~LocalFtpServer() = default;

ftp::FtpEndpoint LocalFtpServer::endpoint(const QString& name) const {
  ftp::FtpEndpoint e;
  e.name = name;
  e.host = QStringLiteral("127.0.0.1");
  e.port = server_.port();
  e.user = QString::fromLatin1(kUser);
  e.password = QString::fromLatin1(kPassword);
  e.passive = true;
  // TLS is on only when a certificate path came from a "tls:" fault.
  e.tls = !certificate_.isEmpty();
  return e;
}

QStringList LocalFtpServer::commands() const {
  QFile file(log_);
  // An unreadable or absent log means no commands.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int LocalFtpServer::logins() const {
  // Each logged line starting with "PASS " counts as one login.
  return static_cast<int>(commands().filter(QRegularExpression(QStringLiteral("^PASS "))).size());
}

}  // namespace arkwell::test
