#pragma once
// The report mail: one plain-text message to the recipients of the settings
// through one SMTP server, over libcurl. A sender connects only inside
// SendMail and is disconnected when it returns, also after a failure. Every
// wait is bounded (connect and greeting, each reply, a stalled upload);
// while it waits it calls `pump` about every 50 ms, so a window stays
// painted. Not thread-safe: one thread drives a sender.
//
// Choices where the behaviour leaves room:
// - the server field may carry ":port" ("mail.lan:2525", "[::1]:2525");
//   without one the port is 25. The greeting name (EHLO, HELO when EHLO is
//   refused) is the host part of the field;
// - a blank recipient line carries no address and is skipped; no recipient
//   at all, a blank sender or a server field that names no server fail
//   before anything is sent;
// - with a user name the client logs in (SMTP AUTH). STARTTLS is used when
//   the server offers it, and required when a password is set, so a
//   password never crosses the network in clear. With a password (or when
//   the account asks for it) the certificate is checked against the
//   system's store plus ARKWELLBACKUP_CA_FILE; without, a certificate that
//   cannot be checked (a mail server's stock self-signed one) still carries
//   the mail, which would otherwise go in clear;
// - the message is UTF-8 text, quoted-printable, so any line length and
//   any byte reach the reader as they were.
#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

#include "core/Clock.h"
#include "core/Settings.h"

namespace arkwell::report {

// A failed send. The message names the server (host:port) and the reason.
class MailError : public std::runtime_error {
 public:
  explicit MailError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

// The SMTP-server field taken apart. `valid` is false for a blank field, a
// host with blanks or URL characters ("/", "@", ...), or a port that is no
// number from 1 to 65535. The greeting name is the host part as written
// ("[::1]" for an IPv6 address).
struct SmtpServerAddress {
  QString host;  // without brackets: "::1"
  int port = 25;
  bool valid = false;
  QString url() const;          // "smtp://host:port/" + greeting name
  QString hostAndPort() const;  // "host:port", "[::1]:port", for messages
};
SmtpServerAddress parseSmtpServer(const QString& field);

// The address of a sender or recipient line: the part between "<" and ">"
// when there is one ("Ann <ann@x.org>"), else the trimmed line; control
// characters are dropped.
QString mailAddressOf(const QString& line);

// Date header value (RFC 5322) of a local time, with English day and
// month names whatever the locale: "Thu, 05 Mar 2026 10:30:00 +0100".
QString rfc5322Date(const QDateTime& localTime);

// A new Message-ID: "<unique@domain>", the domain of the sender's address,
// else `host`, else "localhost".
QString newMessageId(const QString& sender, const QString& host);

// The whole message as it goes to the server, lines ended by CR LF:
// headers (Date, From, To, Subject, Message-ID, MIME-Version, Content-Type,
// Content-Transfer-Encoding), a blank line, then the body lines joined by
// CR LF, quoted-printable. A subject that is not plain ASCII becomes
// RFC 2047 encoded-words. The caller's text never makes a header line of
// its own (line breaks in it are encoded or dropped).
QByteArray buildMailMessage(const QString& sender, const QStringList& recipients, const QString& subject,
                            const QStringList& bodyLines, const QDateTime& localTime, const QString& messageId);

// The report mail's subject: the Subject setting + " " + the local time
// as "ddd dd-MM-yyyy HH:mm" (the day name in `locale`).
QString reportMailSubject(const QString& subjectSetting, const QDateTime& localTime, const QLocale& locale = QLocale());
// The test mail's body: `introText` (text 126), then the Subject setting.
QStringList testMailBody(const QString& introText, const QString& subjectSetting);

// Where to send, and the optional login.
struct MailAccount {
  QString server;  // the SMTP-server field
  QString user;
  QString password;
  bool requireCheckedCertificate = false;  // also without a password
};
MailAccount mailAccountOf(const core::Settings& settings);

class MailSender {
 public:
  static constexpr int kTimeoutMs = 10000;
  // The status given last in every SendMail, once the connection is gone;
  // the window shows its own text for it.
  static inline const QString kDisconnected = QStringLiteral("Disconnected");

  explicit MailSender(MailAccount account, int timeoutMs = kTimeoutMs);

  // Called about every 50 ms while the sender waits.
  std::function<void()> pump;
  // Short status messages: connecting, connected, sending, sent, and
  // kDisconnected at the end.
  std::function<void(const QString& message)> status;

  // Sends one message to every recipient line in one transaction; a
  // recipient the server refuses fails the whole send. Throws MailError.
  void SendMail(const QString& sender, const QString& subject, const QStringList& bodyLines,
                const QStringList& recipients, const QDateTime& localTime = core::currentDateTime());

 private:
  MailAccount account_;
  int timeoutMs_;
};

// The report mail of the settings (subject with the time, the recipients),
// for EndReport's mail hook. Throws MailError.
void sendReportMail(const core::Settings& settings, const QStringList& lines, const QDateTime& now,
                    const std::function<void()>& pump, const std::function<void(const QString&)>& status);
// The test mail of the settings page: subject and recipients as for the
// report mail, body testMailBody(introText, Subject). Throws MailError.
void sendTestMail(const core::Settings& settings, const QString& introText, const QDateTime& now,
                  const std::function<void()>& pump, const std::function<void(const QString&)>& status);

}  // namespace arkwell::report
