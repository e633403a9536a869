/*
 * Runs an SMTP server script for tests on a folder and reads back what it recorded there. The
 * "auth" option is turned into credentials built from the class's user and password constants. The
 * server writes each mail as a numbered pair: an .eml file with the content and a .json envelope
 * placed after it. received() walks these pairs from 1 upward, and commands() splits the command
 * log into lines. closedLocalPort() hands out a loopback port that nothing is listening on.
 */
#include "report/LocalSmtpServer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>

namespace arkwell::test {

namespace {

QByteArray readAll(const QString& path) {
  QFile file(path);
  // A missing or unreadable file gives empty bytes, so an absent .eml or log reads as empty.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList scriptArguments(const QString& folder, const QStringList& options) {
  // The script path comes first and the folder second, followed by the options in their given
  // order.
  QStringList arguments{QStringLiteral(ARKWELL_SMTP_SERVER_SCRIPT), folder};
  for (const QString& option : options) {
    if (option == QLatin1String("auth")) {
      arguments << QStringLiteral("auth:%1:%2")
                       .arg(QLatin1String(LocalSmtpServer::kUser), QLatin1String(LocalSmtpServer::kPassword));
    } else {
      arguments << option;
    }
  }
  return arguments;
}

}  // namespace

// The server's own log stays in its folder, out of the test output.
LocalSmtpServer::LocalSmtpServer(const QString& folder, const QStringList& options)
    : folder_(folder),
      server_(QStringLiteral("SMTP test server"), scriptArguments(folder, options),
              folder + QStringLiteral("/server.log")) {}

LocalSmtpServer::~LocalSmtpServer() = default;

// The address as "host:port" text, using the port the running server reports.
QString LocalSmtpServer::field() const {
  return QStringLiteral("127.0.0.1:%1").arg(server_.port());
}

QList<ReceivedMail> LocalSmtpServer::received() const {
  QList<ReceivedMail> mails;
  // The envelope file is written (renamed into place) after the content.
  for (int n = 1; QFile::exists(folder_ + QStringLiteral("/mail-%1.json").arg(n)); ++n) {
    const QString base = folder_ + QStringLiteral("/mail-%1").arg(n);
    // Keys missing from the envelope yield empty strings, lists or false, not an error.
    const QJsonObject envelope = QJsonDocument::fromJson(readAll(base + QStringLiteral(".json"))).object();
    ReceivedMail mail;
    mail.mailFrom = envelope.value(QStringLiteral("mail_from")).toString();
    for (const QJsonValue& to : envelope.value(QStringLiteral("rcpt_tos")).toArray()) mail.rcptTos << to.toString();
    mail.greetingName = envelope.value(QStringLiteral("ehlo")).toString();
    mail.tls = envelope.value(QStringLiteral("tls")).toBool();
    mail.login = envelope.value(QStringLiteral("login")).toString();
    mail.content = readAll(base + QStringLiteral(".eml"));
    for (const QJsonValue& name : envelope.value(QStringLiteral("header_names")).toArray())
      mail.headerNames << name.toString();
    const QJsonObject headers = envelope.value(QStringLiteral("headers")).toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it) mail.headers.insert(it.key(), it.value().toString());
    mail.date = envelope.value(QStringLiteral("date")).toString();
    mail.body = envelope.value(QStringLiteral("body")).toString();
    for (const QJsonValue& defect : envelope.value(QStringLiteral("defects")).toArray())
      mail.defects << defect.toString();
    mails << mail;
  }
  return mails;
}

QStringList LocalSmtpServer::commands() const {
  // Empty lines are skipped, and a missing log gives an empty list.
  return QString::fromUtf8(readAll(folder_ + QStringLiteral("/commands.log")))
      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Listens on port 0 so the system picks a free port, then closes it, leaving a port with no
// listener right after. Returns 0 if listening fails.
int closedLocalPort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  const int port = probe.serverPort();
  probe.close();
  return port;
}

}  // namespace arkwell::test
