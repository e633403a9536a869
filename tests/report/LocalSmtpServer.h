#pragma once
// A real SMTP server for a test: Debian's aiosmtpd on 127.0.0.1 with a free
// port, optionally with STARTTLS, a login, a refused recipient or silence
// (see smtp_server.py). It keeps what it received in its folder. Stopped,
// with nothing left running, when destroyed.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "support/ScriptServer.h"

namespace arkwell::test {

// One message as the server got it.
struct ReceivedMail {
  QString mailFrom;
  QStringList rcptTos;
  QString greetingName;  // the EHLO (or HELO) name
  bool tls = false;      // sent after STARTTLS
  QString login;         // the user that logged in, empty without a login
  QByteArray content;    // headers and body, CR LF, dots undone
  // What Python's mail parser reads in the content.
  QStringList headerNames;         // in their order
  QMap<QString, QString> headers;  // decoded values
  QString date;                    // the Date header, ISO 8601 with its offset
  QString body;                    // decoded text
  QStringList defects;             // what the parser found wrong
};

class LocalSmtpServer {
 public:
  static constexpr const char* kUser = "mailer";
  static constexpr const char* kPassword = "m4il-s3cret";

  // `folder` must exist. Options: "tls", "auth" (the login above),
  // "refuse:ADDRESS", "silent".
  explicit LocalSmtpServer(const QString& folder, const QStringList& options = {});
  ~LocalSmtpServer();
  LocalSmtpServer(const LocalSmtpServer&) = delete;
  LocalSmtpServer& operator=(const LocalSmtpServer&) = delete;

  int port() const { return server_.port(); }
  // "127.0.0.1:<port>", as the SMTP-server field takes it.
  QString field() const;
  // The certificate (its own CA) a "tls" server made.
  QString certificate() const { return folder_ + QStringLiteral("/cert.pem"); }
  // The messages received so far, oldest first.
  QList<ReceivedMail> received() const;
  // Every command received ("EHLO x", "AUTH PLAIN", "MAIL FROM:<a>", ...).
  QStringList commands() const;

 private:
  QString folder_;
  ScriptServer server_;
};

// A port on 127.0.0.1 where nothing listens (bound once, then closed).
int closedLocalPort();

}  // namespace arkwell::test
