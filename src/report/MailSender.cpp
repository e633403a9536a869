/*
 * Turns a sender, recipients, subject and body lines into one complete RFC 5322 message and hands
 * it to libcurl for a single SMTP transaction. SendMail first checks the server field, the sender
 * and the recipients, and fails before any connection if one is missing. buildMailMessage then
 * assembles the headers (addressValue, recipientsHeader, subjectValue) and the quoted-printable
 * body into one byte array. readMessage feeds that array to libcurl from an Upload.
 * watchConversation reads the server's replies into a Conversation, which supplies the "connected"
 * status and the refusal quoted in a MailError. Status calls come in order: connecting, connected,
 * sending, sent or failed, then kDisconnected.
 */
#include "report/MailSender.h"

#include <curl/curl.h>

#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include "core/SystemInfo.h"
#include "net/CurlSession.h"

namespace arkwell::report {

namespace {

// SMTP and RFC 5322 lines end in CR LF, and every header and body line here is ended with it,
// never with a bare LF.
constexpr const char* kCrLf = "\r\n";
// Longest encoded line of the body, the soft-break "=" included (RFC 2045).
constexpr int kMaxEncodedLine = 76;
// Raw bytes per encoded-word: 45 bytes are 60 base64 characters, which with
// "=?UTF-8?B?" and "?=" stay within the 75 an encoded-word may have.
constexpr int kEncodedWordBytes = 45;
// Header lines should stay below this; longer ones are folded.
constexpr int kFoldAt = 78;
// Hard limit of RFC 5322 on one line. A plain subject whose line, with its "Subject: " prefix,
// would pass it is sent as folded encoded-words instead.
constexpr int kMaxHeaderLine = 998;

// Indexed by QDate::dayOfWeek() - 1 (Monday is 1, Sunday is 7), so Monday comes first. The English
// names keep the Date header independent of the locale.
const char* const kDayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// True only when every character is printable ASCII (0x20 to 0x7E). An empty text counts as plain.
bool isPlainAscii(const QString& text) {
  return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

// Control characters (line breaks above all) would start a header line of
// their own, so they never reach a header.
QString withoutControls(const QString& text) {
  // Keeps everything from 0x20 up except DEL, non-ASCII included: "a\r\nb" becomes "ab".
  QString clean;
  for (const QChar c : text) {
    if (c.unicode() >= 0x20 && c.unicode() != 0x7f) clean += c;
  }
  return clean;
}

// RFC 2047 "B" encoded-words, split between characters (never inside a
// UTF-8 sequence), each further word on a folded line of its own.
QByteArray encodedWords(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  QByteArray encoded;
  qsizetype start = 0;
  do {
    qsizetype end = std::min<qsizetype>(start + kEncodedWordBytes, utf8.size());
    while (end < utf8.size() && end > start + 1 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    // Each word after the first goes on a continuation line (CR LF and a space), so no line grows
    // past one encoded-word.
    if (!encoded.isEmpty()) encoded += "\r\n ";
    encoded += "=?UTF-8?B?" + utf8.mid(start, end - start).toBase64() + "?=";
    start = end;
  } while (start < utf8.size());
  return encoded;
}

QByteArray subjectValue(const QString& subject) {
  // "=?" in a plain subject could be read as the start of an encoded-word.
  if (isPlainAscii(subject) && !subject.contains(QLatin1String("=?")) &&
      subject.size() + qsizetype(sizeof("Subject: ")) <= kMaxHeaderLine) {
    // Lossless here, since the check above allowed only printable ASCII.
    return subject.toLatin1();
  }
  return encodedWords(subject);
}

// A sender or recipient line as a header value; a display name that is not
// plain ASCII is encoded, the address stays as it is.
QByteArray addressValue(const QString& line) {
  // Plain ASCII lines go out unchanged. Only a non-ASCII display name needs encoding, while the
  // address in brackets must stay readable to the server.
  const QString clean = withoutControls(line).trimmed();
  if (isPlainAscii(clean)) return clean.toLatin1();
  const qsizetype open = clean.lastIndexOf(QLatin1Char('<'));
  const qsizetype close = clean.lastIndexOf(QLatin1Char('>'));
  // With no usable "<...>", the whole line goes out as UTF-8 bytes, unencoded.
  if (open < 0 || close < open) return clean.toUtf8();
  QString name = clean.left(open).trimmed();
  if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
    name = name.mid(1, name.size() - 2);
  // The address keeps its angle brackets.
  const QByteArray address = clean.mid(open, close - open + 1).toUtf8();
  if (name.isEmpty()) return address;
  return encodedWords(name) + ' ' + address;
}

// "To: a, b, ..." folded before an address that would make its line too long.
QByteArray recipientsHeader(const QStringList& recipients) {
  QByteArray header = "To:";
  bool first = true;
  for (const QString& recipient : recipients) {
    if (recipient.trimmed().isEmpty()) continue;
    const QByteArray value = addressValue(recipient);
    if (!first) header += ',';
    // Measures the current physical line from the last LF, or the whole header when there is none.
    // Only the first line of an already folded value counts. Example: at 70 characters, a
    // 12-character address gives 70 + 1 + 12 = 83 > 78, so the address starts a new line. The
    // first address is never folded.
    const qsizetype lineLength = header.size() - (header.lastIndexOf('\n') + 1);
    const qsizetype firstPart = value.contains('\r') ? value.indexOf('\r') : value.size();
    header += !first && lineLength + 1 + firstPart > kFoldAt ? "\r\n " : " ";
    header += value;
    first = false;
  }
  return header;
}

// Quoted-printable (RFC 2045) of one body line: what is not printable ASCII,
// "=" and a blank at the end are escaped; long lines get soft breaks.
QByteArray quotedPrintable(const QByteArray& line) {
  static const char kHex[] = "0123456789ABCDEF";
  QByteArray encoded;
  int length = 0;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    const bool last = i + 1 == line.size();
    QByteArray piece;
    // Printable characters other than "=" are kept as they are. A space or tab is kept only when
    // another character follows it, because a blank at the end of a line must be escaped.
    if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last)) {
      piece = QByteArray(1, static_cast<char>(c));
    } else {
      // Everything else becomes "=" and two upper-case hex digits: "é" (UTF-8 C3 A9) becomes
      // "=C3=A9", and "=" becomes "=3D".
      piece = QByteArray("=") + kHex[c >> 4] + kHex[c & 0x0f];
    }
    // A piece is never split. If it would push the line past 75 characters, a soft break "=" comes
    // first, so no encoded line exceeds 76. At length 74, the piece "=C3" (74 + 3 = 77) moves to
    // the next line.
    if (length + piece.size() > kMaxEncodedLine - 1) {
      encoded += "=\r\n";
      length = 0;
    }
    encoded += piece;
    length += static_cast<int>(piece.size());
  }
  return encoded;
}

// Keeps only ASCII letters, digits, dots and hyphens, then strips outer dots: "mail.x.org>" gives
// "mail.x.org", and "Büro-PC" gives "Bro-PC".
QString domainPart(const QString& text) {
  QString domain;
  for (const QChar c : text) {
    if (c.isLetterOrNumber() && c.unicode() < 0x80) {
      domain += c;
    } else if (c == QLatin1Char('.') || c == QLatin1Char('-')) {
      domain += c;
    }
  }
  while (domain.startsWith(QLatin1Char('.'))) domain.remove(0, 1);
  while (domain.endsWith(QLatin1Char('.'))) domain.chop(1);
  return domain;
}

bool validPort(const QString& text, int& port) {
  // Five digits at most, so toInt cannot overflow. An empty port ("host:"), "0" and "65536" all
  // fail.
  if (text.isEmpty() || text.size() > 5) return false;
  for (const QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  }
  port = text.toInt();
  return port >= 1 && port <= 65535;
}

bool validHost(const QString& host) {
  if (host.isEmpty()) return false;
  // Colons are allowed, so an IPv6 address taken from brackets passes.
  return std::none_of(host.cbegin(), host.cend(), [](QChar c) {
    return c.isSpace() || c.unicode() < 0x20 || QStringLiteral("/@?#[]<>\\%").contains(c);
  });
}

// The message handed to libcurl piece by piece.
struct Upload {
  QByteArray data;
  // Bytes already handed to libcurl.
  qsizetype offset = 0;
  // Called once, on the first read while offset is still 0, for the "sending" status.
  std::function<void()> onFirstRead;
};

size_t readMessage(char* buffer, size_t size, size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  // libcurl's read callback. Returning 0 once offset reaches the end tells libcurl the upload is
  // complete.
  if (upload->offset == 0 && upload->onFirstRead) upload->onFirstRead();
  const qsizetype bytes =
      std::min<qsizetype>(static_cast<qsizetype>(size * count), upload->data.size() - upload->offset);
  std::copy_n(upload->data.constData() + upload->offset, bytes, buffer);
  upload->offset += bytes;
  return static_cast<size_t>(bytes);
}

// What the server said, for the failure message and the status.
struct Conversation {
  // The last 4xx or 5xx reply: the QUIT that follows a refusal must not hide it.
  QString lastRefusal;
  // Turns true on the first line the server sends, so onGreeting fires only once.
  bool greeted = false;
  std::function<void()> onGreeting;
};

// libcurl's debug callback, which it calls only because CURLOPT_VERBOSE is set. It must return 0.
int watchConversation(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  if (type != CURLINFO_HEADER_IN) return 0;  // what goes out may hold the login
  auto* conversation = static_cast<Conversation*>(user);
  const QString reply = QString::fromUtf8(data, static_cast<qsizetype>(size)).trimmed();
  if (reply.isEmpty()) return 0;
  // A later refusal overwrites an earlier one.
  if (reply.startsWith(QLatin1Char('4')) || reply.startsWith(QLatin1Char('5'))) conversation->lastRefusal = reply;
  if (!conversation->greeted) {
    conversation->greeted = true;
    if (conversation->onGreeting) conversation->onGreeting();
  }
  return 0;
}

struct SlistDeleter {
  // Frees the whole recipient list when the unique_ptr holding its head lets go.
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

QString SmtpServerAddress::url() const {
  // The URL path is the greeting name, percent-encoded so that characters such as ":" in it are
  // not read as URL syntax.
  const QString name = QString::fromLatin1(QUrl::toPercentEncoding(net::urlHost(host)));
  // One arg(): a "%" in the host (an IPv6 zone) must not take the place of a marker.
  return QStringLiteral("smtp://%1:%2/%3").arg(net::urlHost(host), QString::number(port), name);
}

QString SmtpServerAddress::hostAndPort() const {
  return net::urlHost(host) + QLatin1Char(':') + QString::number(port);
}

SmtpServerAddress parseSmtpServer(const QString& field) {
  SmtpServerAddress address;
  const QString text = field.trimmed();
  QString portText;
  bool hasPort = false;
  // "[::1]:2525" gives host "::1" and port 2525. A missing "]", or anything but ":port" after it,
  // returns the address with valid still false.
  if (text.startsWith(QLatin1Char('['))) {
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    if (close < 0) return address;
    address.host = text.mid(1, close - 1);
    const QString rest = text.mid(close + 1);
    if (!rest.isEmpty()) {
      if (!rest.startsWith(QLatin1Char(':'))) return address;
      hasPort = true;
      portText = rest.mid(1);
    }
  } else if (text.count(QLatin1Char(':')) == 1) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    address.host = text.left(colon);
    hasPort = true;
    portText = text.mid(colon + 1);
  } else {
    // No colon, or an IPv6 address without brackets (which cannot carry a port).
    address.host = text;
  }
  // A bad port returns before valid is set, so the address stays invalid.
  if (hasPort && !validPort(portText, address.port)) return address;
  address.valid = validHost(address.host);
  return address;
}

QString mailAddressOf(const QString& line) {
  // A line break would end the SMTP command and start another.
  const QString clean = withoutControls(line);
  const qsizetype open = clean.lastIndexOf(QLatin1Char('<'));
  const qsizetype close = clean.lastIndexOf(QLatin1Char('>'));
  if (open >= 0 && close > open) return clean.mid(open + 1, close - open - 1).trimmed();
  return clean.trimmed();
}

QString rfc5322Date(const QDateTime& localTime) {
  const QDate date = localTime.date();
  const QTime time = localTime.time();
  // The offset is in seconds: +3600 gives 60 minutes, shown as "+0100", and -12600 gives -210,
  // shown as "-0330".
  const int offsetMinutes = localTime.offsetFromUtc() / 60;
  const int absolute = std::abs(offsetMinutes);
  return QStringLiteral("%1, %2 %3 %4 %5:%6:%7 %8%9%10")
      .arg(QLatin1String(kDayNames[date.dayOfWeek() - 1]))
      .arg(date.day(), 2, 10, QLatin1Char('0'))
      .arg(QLatin1String(kMonthNames[date.month() - 1]))
      .arg(date.year(), 4, 10, QLatin1Char('0'))
      .arg(time.hour(), 2, 10, QLatin1Char('0'))
      .arg(time.minute(), 2, 10, QLatin1Char('0'))
      .arg(time.second(), 2, 10, QLatin1Char('0'))
      .arg(offsetMinutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
      .arg(absolute / 60, 2, 10, QLatin1Char('0'))
      .arg(absolute % 60, 2, 10, QLatin1Char('0'));
}

QString newMessageId(const QString& sender, const QString& host) {
  const QString address = mailAddressOf(sender);
  const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
  QString domain = at >= 0 ? domainPart(address.mid(at + 1)) : QString();
  if (domain.isEmpty()) domain = domainPart(host);
  if (domain.isEmpty()) domain = QStringLiteral("localhost");
  return QLatin1Char('<') + QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('@') + domain +
         QLatin1Char('>');
}

QByteArray buildMailMessage(const QString& sender, const QStringList& recipients, const QString& subject,
                            const QStringList& bodyLines, const QDateTime& localTime, const QString& messageId) {
  QByteArray message;
  // Each header is one line of name, ": ", value and CR LF. The To header is built separately
  // because recipientsHeader already writes "To:" and may fold.
  auto header = [&](const char* name, const QByteArray& value) {
    message += name;
    message += ": ";
    message += value;
    message += kCrLf;
  };
  header("Date", rfc5322Date(localTime).toLatin1());
  header("From", addressValue(sender));
  message += recipientsHeader(recipients) + kCrLf;
  header("Subject", subjectValue(withoutControls(subject)));
  // Control characters are dropped so that a Message-ID cannot start a header line of its own.
  header("Message-ID", withoutControls(messageId).toUtf8());
  header("MIME-Version", "1.0");
  header("Content-Type", "text/plain; charset=UTF-8");
  header("Content-Transfer-Encoding", "quoted-printable");
  message += kCrLf;
  // libcurl doubles a dot at the start of a line itself (RFC 5321 4.5.2).
  for (const QString& line : bodyLines) message += quotedPrintable(line.toUtf8()) + kCrLf;
  return message;
}

QString reportMailSubject(const QString& subjectSetting, const QDateTime& localTime, const QLocale& locale) {
  // The default locale only names the day. The date digits come from the fixed format.
  return subjectSetting + QLatin1Char(' ') + locale.toString(localTime, QStringLiteral("ddd dd-MM-yyyy HH:mm"));
}

QStringList testMailBody(const QString& introText, const QString& subjectSetting) {
  return {introText, subjectSetting};
}

MailAccount mailAccountOf(const core::Settings& settings) {
  return {settings.mailSmtp, settings.mailUser, settings.mailPassword, settings.mailRequireCheckedCertificate};
}

MailSender::MailSender(MailAccount account, int timeoutMs) : account_(std::move(account)), timeoutMs_(timeoutMs) {}

void MailSender::SendMail(const QString& sender, const QString& subject, const QStringList& bodyLines,
                          const QStringList& recipients, const QDateTime& localTime) {
  if (account_.server.trimmed().isEmpty()) throw MailError(QStringLiteral("No SMTP server is set"));
  const SmtpServerAddress server = parseSmtpServer(account_.server);
  if (!server.valid) {
    throw MailError(
        QStringLiteral("SMTP server \"%1\": no valid host or port (host or host:port)").arg(account_.server.trimmed()));
  }
  const QString where = QStringLiteral("SMTP server %1").arg(server.hostAndPort());
  const QString from = mailAddressOf(sender);
  if (from.isEmpty()) throw MailError(where + QStringLiteral(": no sender address (From)"));
  std::unique_ptr<curl_slist, SlistDeleter> rcpt;
  for (const QString& line : recipients) {
    const QString address = mailAddressOf(line);
    if (address.isEmpty()) continue;
    // On failure libcurl keeps the list as it was and gives null.
    curl_slist* grown = curl_slist_append(rcpt.get(), address.toUtf8().constData());
    if (!grown) throw std::bad_alloc();
    (void)rcpt.release();
    rcpt.reset(grown);
  }
  // Every recipient line was blank or held no address.
  if (!rcpt) throw MailError(where + QStringLiteral(": no recipient (To)"));

  auto tell = [this](const QString& message) {
    if (status) status(message);
  };
  Upload upload;
  upload.data = buildMailMessage(sender, recipients, subject, bodyLines, localTime,
                                 newMessageId(sender, core::ComputerNameString()));
  // Captures by reference. upload and conversation outlive the transfer, which runs entirely
  // inside this call.
  upload.onFirstRead = [&] { tell(QStringLiteral("Sending the message")); };
  Conversation conversation;
  conversation.onGreeting = [&] { tell(QStringLiteral("Connected to %1").arg(server.hostAndPort())); };

  CURLcode result = CURLE_FAILED_INIT;
  QString reason;
  long reply = 0;
  tell(QStringLiteral("Connecting to %1").arg(server.hostAndPort()));
  {
    // The session's scope closes before the final status calls, so kDisconnected comes only after
    // the transfer has ended.
    net::CurlSession session;
    CURL* easy = session.easy();
    session.prepare(timeoutMs_);
    // libcurl copies string options, so temporary UTF-8 buffers are enough here. The rcpt list is
    // not copied and must stay alive until perform returns.
    curl_easy_setopt(easy, CURLOPT_URL, server.url().toUtf8().constData());
    // The connection ends with this transfer, inside the pumped wait.
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_MAIL_FROM, from.toUtf8().constData());
    curl_easy_setopt(easy, CURLOPT_MAIL_RCPT, rcpt.get());
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, &readMessage);
    curl_easy_setopt(easy, CURLOPT_READDATA, &upload);
    // Gives libcurl the message size in advance; readMessage then supplies exactly that many
    // bytes.
    curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload.data.size()));
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &watchConversation);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, &conversation);
    const bool login = !account_.user.trimmed().isEmpty();
    if (login) {
      curl_easy_setopt(easy, CURLOPT_USERNAME, account_.user.trimmed().toUtf8().constData());
      curl_easy_setopt(easy, CURLOPT_PASSWORD, account_.password.toUtf8().constData());
    }
    // A password requires STARTTLS (CURLUSESSL_ALL). Otherwise TLS is used only when the server
    // offers it.
    const bool secret = login && !account_.password.isEmpty();
    curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(secret ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    session.verifyCertificates();
    // Certificate checks are switched off only when no password is sent and the account does not
    // ask for checked certificates.
    if (!secret && !account_.requireCheckedCertificate) {
      curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
      curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
    }

    result = session.perform(pump);
    if (result != CURLE_OK) {
      reason = session.reason(result);
      // libcurl words its time-outs by the phase it was in; the user needs to know the server went quiet.
      if (result == CURLE_OPERATION_TIMEDOUT)
        reason = QStringLiteral("no answer within %1 s (%2)").arg(timeoutMs_ / 1000.0).arg(reason);
      if (result == CURLE_USE_SSL_FAILED && secret)
        reason += QStringLiteral(" (with a password set, the mail goes only over STARTTLS)");
      // The last reply code is read only after a failure. A code of 400 or more lets the server's
      // own refusal text join the message.
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply);
    }
  }
  tell(result == CURLE_OK ? QStringLiteral("Message sent") : QStringLiteral("Sending failed"));
  tell(kDisconnected);
  if (result == CURLE_OK) return;
  QString message = where + QStringLiteral(": ") + reason;
  if (reply >= 400 && !conversation.lastRefusal.isEmpty())
    message += QStringLiteral(" (server reply: %1)").arg(conversation.lastRefusal);
  throw MailError(message);
}

void sendReportMail(const core::Settings& settings, const QStringList& lines, const QDateTime& now,
                    const std::function<void()>& pump, const std::function<void(const QString&)>& status) {
  // Uses the default timeout and the default locale for the subject.
  MailSender sender(mailAccountOf(settings));
  sender.pump = pump;
  sender.status = status;
  sender.SendMail(settings.mailFrom, reportMailSubject(settings.mailSubject, now), lines, settings.recipients, now);
}

void sendTestMail(const core::Settings& settings, const QString& introText, const QDateTime& now,
                  const std::function<void()>& pump, const std::function<void(const QString&)>& status) {
  MailSender sender(mailAccountOf(settings));
  sender.pump = pump;
  sender.status = status;
  // The test mail has the same subject and recipients as a report, but a fixed two-line body.
  sender.SendMail(settings.mailFrom, reportMailSubject(settings.mailSubject, now),
                  testMailBody(introText, settings.mailSubject), settings.recipients, now);
}

}  // namespace arkwell::report
