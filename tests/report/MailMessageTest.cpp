/*
 * Checks the message-building helpers of the mail sender with no network: the whole message from
 * buildMailMessage, its quoted-printable body and header encoding, the Date text, Message-IDs, the
 * parsed SMTP-server field, the address taken from a recipient line, the report subject and the
 * test-mail body. Each test feeds fixed inputs, mostly from a table of cases, and compares exact
 * bytes or strings, so any change to header order, encoding or folding shows up as a mismatch. The
 * fixed time kThursday keeps every date stable, and tests whose output could depend on the locale
 * build a DefaultLocale first.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>

#include "report/MailSender.h"
#include "support/DefaultLocale.h"

namespace arkwell::report {
namespace {

// 10:30 on a Thursday, one hour ahead of UTC.
const QDateTime kThursday(QDate(2026, 3, 5), QTime(10, 30, 0), Qt::OffsetFromUTC, 3600);

using test::DefaultLocale;

// Keeps everything up to and including the CR LF that ends the last header, without the blank line
// and body; the first blank line found marks the end of the headers. With no blank line indexOf
// gives -1, so only one byte is kept.
std::string headersOf(const QByteArray& message) {
  return message.left(message.indexOf("\r\n\r\n") + 2).toStdString();
}

// Skips the four bytes of the CR LF CR LF separator; with no separator the -1 from indexOf makes
// this drop just the first three bytes.
std::string bodyOf(const QByteArray& message) {
  return message.mid(message.indexOf("\r\n\r\n") + 4).toStdString();
}

// Compares the whole message byte for byte: the header order is fixed, the Message-ID is used as
// given, and in the message itself a line starting with a dot, a lone dot and an empty line are
// all written unchanged, each ending in CR LF.
TEST(MailMessage, HeadersAReaderExpectsThenTheLinesJoinedByCrLf) {
  const QByteArray message = buildMailMessage(
      "Backup <backup@example.org>", {"ann@example.org", "Bob <bob@example.org>"}, "Nightly Thu 05-03-2026 10:30",
      {"Report Backup/Restore", ".hidden starts with a dot", ".", "", "end"}, kThursday, "<id-1@example.org>");
  EXPECT_EQ(message.toStdString(),
            "Date: Thu, 05 Mar 2026 10:30:00 +0100\r\n"
            "From: Backup <backup@example.org>\r\n"
            "To: ann@example.org, Bob <bob@example.org>\r\n"
            "Subject: Nightly Thu 05-03-2026 10:30\r\n"
            "Message-ID: <id-1@example.org>\r\n"
            "MIME-Version: 1.0\r\n"
            "Content-Type: text/plain; charset=UTF-8\r\n"
            "Content-Transfer-Encoding: quoted-printable\r\n"
            "\r\n"
            "Report Backup/Restore\r\n"
            ".hidden starts with a dot\r\n"  // libcurl doubles the dot on the wire
            ".\r\n"
            "\r\n"
            "end\r\n");
}

// The first line of 100 'a's gets a soft break ("=" then CR LF) after 75 characters, leaving 25.
// On the second line the escapes of 'é' do not fit after 74 'a's, so the soft break comes before
// them. '=' becomes =3D, a trailing blank =20 and a lone CR =0D, while a leading tab is kept as it
// is.
TEST(MailMessage, BodyIsQuotedPrintableForAnyLengthAndAnyByte) {
  const QByteArray message =
      buildMailMessage("a@example.org", {"b@example.org"}, "s",
                       {QString(100, 'a'), QString(74, 'a') + "é", "a=b tail ", "Grüße", "x\ry", "\ttab first"},
                       kThursday, "<id@example.org>");
  EXPECT_EQ(bodyOf(message), std::string(75, 'a') + "=\r\n" + std::string(25, 'a') + "\r\n" + std::string(74, 'a') +
                                 "=\r\n=C3=A9\r\n" +  // an escape is never split
                                 "a=3Db tail=20\r\n"
                                 "Gr=C3=BC=C3=9Fe\r\n"
                                 "x=0Dy\r\n"
                                 "\ttab first\r\n");
}

// Each case checks one header line and that no line begins with "Bcc:", so a CR LF typed into a
// field can never start a header of its own.
TEST(MailMessage, HeaderTextIsEncodedOrCleanedNeverInjected) {
  struct Case {
    const char* name;
    QString sender;
    QStringList recipients;
    QString subject;
    std::string expectedHeader;
  };
  // Non-ASCII text becomes UTF-8 B encoded words; the 30-character subject is split over a
  // continuation line starting with a blank, between characters. A subject that starts with a
  // blank keeps it, giving two blanks after the colon. A recipient line of blanks is left out, and
  // a long To header folds after a comma.
  const Case cases[] = {
      {"non-ASCII subject",
       "a@example.org",
       {"b@example.org"},
       "Sicherung läuft",
       "Subject: =?UTF-8?B?U2ljaGVydW5nIGzDpHVmdA==?=\r\n"},
      {"long non-ASCII subject split between characters",
       "a@example.org",
       {"b@example.org"},
       QString(30, QChar(0xe9)),
       "Subject: =?UTF-8?B?w6nDqcOpw6nDqcOpw6nDqcOpw6nDqcOpw6nDqcOpw6nDqcOpw6nDqcOpw6k=?=\r\n"
       " =?UTF-8?B?w6nDqcOpw6nDqcOpw6nDqQ==?=\r\n"},
      {"line break in the subject",
       "a@example.org",
       {"b@example.org"},
       "Hi\r\nBcc: evil@example.org",
       "Subject: HiBcc: evil@example.org\r\n"},
      {"empty subject setting keeps its blank",
       "a@example.org",
       {"b@example.org"},
       " Thu 05-03-2026 10:30",
       "Subject:  Thu 05-03-2026 10:30\r\n"},
      {"non-ASCII sender name",
       "Jürgen <j@example.org>",
       {"b@example.org"},
       "s",
       "From: =?UTF-8?B?SsO8cmdlbg==?= <j@example.org>\r\n"},
      {"line break in the sender",
       "a@example.org\r\nBcc: evil@example.org",
       {"b@example.org"},
       "s",
       "From: a@example.orgBcc: evil@example.org\r\n"},
      {"long recipient list folded, blank line left out",
       "a@example.org",
       {"first.recipient@example.org", "  ", "second.recipient@example.org", "third.recipient@example.org"},
       "s",
       "To: first.recipient@example.org, second.recipient@example.org,\r\n third.recipient@example.org\r\n"},
  };
  for (const Case& c : cases) {
    const std::string headers =
        headersOf(buildMailMessage(c.sender, c.recipients, c.subject, {"x"}, kThursday, "<id@example.org>"));
    // The CR LF in front makes the match start at a line start; this works for every header here
    // because Date always comes first.
    EXPECT_NE(headers.find("\r\n" + c.expectedHeader), std::string::npos) << c.name << "\n" << headers;
    EXPECT_EQ(headers.find("\r\nBcc:"), std::string::npos) << c.name;
  }
}

// With German as the locale a locale-aware formatter would give German names, yet the day and
// month names must stay English. The cases cover a positive, a negative half-hour and a zero
// offset, and one-digit day, hour, minute and second padded to two digits.
TEST(MailMessage, DateHeaderIsEnglishWithTheZoneOffsetWhateverTheLocale) {
  const DefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
  struct Case {
    QDateTime time;
    const char* expected;
  };
  const Case cases[] = {
      {kThursday, "Thu, 05 Mar 2026 10:30:00 +0100"},
      {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59), Qt::OffsetFromUTC, -(5 * 3600 + 30 * 60)),
       "Thu, 31 Dec 2026 23:59:59 -0530"},
      {QDateTime(QDate(2027, 1, 3), QTime(0, 0, 0), Qt::OffsetFromUTC, 0), "Sun, 03 Jan 2027 00:00:00 +0000"},
      {QDateTime(QDate(2026, 7, 1), QTime(8, 5, 9), Qt::OffsetFromUTC, 2 * 3600), "Wed, 01 Jul 2026 08:05:09 +0200"},
  };
  for (const Case& c : cases) EXPECT_EQ(rfc5322Date(c.time), c.expected);
}

// An id must be a UUID in lower-case hex inside angle brackets, followed by a domain: the text
// after the sender's '@' with its case kept, else the host name, else "localhost" when both are
// empty. escape() makes the dots in the domain literal in the pattern.
TEST(MailMessage, MessageIdIsUniqueAtTheSendersDomainElseTheHost) {
  struct Case {
    const char* sender;
    const char* host;
    const char* domain;
  };
  const Case cases[] = {
      {"Backup <backup@example.org>", "nas", "example.org"},
      {"backup@Mail.Example.org", "nas", "Mail.Example.org"},
      {"backup", "nas.lan", "nas.lan"},
      {"", "", "localhost"},
  };
  for (const Case& c : cases) {
    const QString id = newMessageId(c.sender, c.host);
    const QRegularExpression form(
        QStringLiteral("^<[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}@%1>$").arg(QRegularExpression::escape(c.domain)));
    EXPECT_TRUE(form.match(id).hasMatch()) << c.sender << " gave " << id.toStdString();
  }
  // Two calls with the same sender and host must give different ids, so the id does not depend on
  // its inputs alone.
  EXPECT_NE(newMessageId("a@example.org", "nas"), newMessageId("a@example.org", "nas"));
}

// A field is trimmed, defaults to port 25, accepts ports 1 to 65535 only, and takes an IPv6 host
// in brackets or bare. url() always puts an IPv6 host in brackets and adds the host,
// percent-encoded and brackets included, as the URL path, which libcurl uses as the name it greets
// the server with. A trailing colon, a sign, letters after the port, a missing host, blanks, '@',
// '/', text after ']' or an unclosed '[' make the field invalid.
TEST(MailMessage, ServerFieldGivesHostPortAndGreetingName) {
  struct Case {
    const char* field;
    bool valid;
    const char* host;
    int port;
    const char* url;
    const char* shown;
  };
  const Case cases[] = {
      {"mail.lan", true, "mail.lan", 25, "smtp://mail.lan:25/mail.lan", "mail.lan:25"},
      {"  mail.lan  ", true, "mail.lan", 25, "smtp://mail.lan:25/mail.lan", "mail.lan:25"},
      {"mail.lan:2525", true, "mail.lan", 2525, "smtp://mail.lan:2525/mail.lan", "mail.lan:2525"},
      {"127.0.0.1:587", true, "127.0.0.1", 587, "smtp://127.0.0.1:587/127.0.0.1", "127.0.0.1:587"},
      {"[::1]:2525", true, "::1", 2525, "smtp://[::1]:2525/%5B%3A%3A1%5D", "[::1]:2525"},
      {"[::1]", true, "::1", 25, "smtp://[::1]:25/%5B%3A%3A1%5D", "[::1]:25"},
      {"fe80::1", true, "fe80::1", 25, "smtp://[fe80::1]:25/%5Bfe80%3A%3A1%5D", "[fe80::1]:25"},
      {"", false, "", 0, "", ""},
      {"   ", false, "", 0, "", ""},
      {"mail.lan:", false, "", 0, "", ""},
      {"mail.lan:0", false, "", 0, "", ""},
      {"mail.lan:65536", false, "", 0, "", ""},
      {"mail.lan:25x", false, "", 0, "", ""},
      {"mail.lan:-25", false, "", 0, "", ""},
      {":25", false, "", 0, "", ""},
      {"mail lan", false, "", 0, "", ""},
      {"user@mail.lan", false, "", 0, "", ""},
      {"mail.lan/x", false, "", 0, "", ""},
      {"[::1]x", false, "", 0, "", ""},
      {"[::1", false, "", 0, "", ""},
  };
  for (const Case& c : cases) {
    const SmtpServerAddress address = parseSmtpServer(c.field);
    EXPECT_EQ(address.valid, c.valid) << c.field;
    // Parts are compared only for addresses that should be and are valid, so a wrong validity
    // gives one failure rather than a run of misleading ones.
    if (!c.valid || !address.valid) continue;
    EXPECT_EQ(address.host, c.host) << c.field;
    EXPECT_EQ(address.port, c.port) << c.field;
    EXPECT_EQ(address.url(), c.url) << c.field;
    EXPECT_EQ(address.hostAndPort(), c.shown) << c.field;
  }
}

// The address is the text between '<' and '>', trimmed inside the brackets; with no brackets the
// whole line is trimmed. CR and LF are removed so the parts join up, and an empty line gives an
// empty address.
TEST(MailMessage, AddressOfALineIsWhatIsBetweenTheBrackets) {
  const std::pair<const char*, const char*> cases[] = {
      {"ann@example.org", "ann@example.org"},
      {"  ann@example.org  ", "ann@example.org"},
      {"Ann <ann@example.org>", "ann@example.org"},
      {"\"Smith, Ann\" < ann@example.org >", "ann@example.org"},
      {"<ann@example.org>", "ann@example.org"},
      {"ann@exa\r\nmple.org", "ann@example.org"},
      {"", ""},
  };
  for (const auto& [line, address] : cases) EXPECT_EQ(mailAddressOf(line), address) << line;
}

// The subject is the setting, one blank, then weekday, dd-MM-yyyy and HH:mm; an empty setting
// still leaves the blank. The Dutch case shows that only the weekday name follows the locale,
// while digits and order stay fixed.
TEST(MailMessage, ReportSubjectIsTheSettingABlankAndTheLocalTime) {
  struct Case {
    const char* subject;
    QDateTime time;
    QLocale locale;
    const char* expected;
  };
  const QDateTime evening(QDate(2026, 3, 5), QTime(22, 5, 0));
  const Case cases[] = {
      {"Nightly", kThursday, QLocale(QLocale::English, QLocale::UnitedStates), "Nightly Thu 05-03-2026 10:30"},
      {"", kThursday, QLocale(QLocale::English, QLocale::UnitedStates), " Thu 05-03-2026 10:30"},
      {"Backup", evening, QLocale(QLocale::English, QLocale::UnitedStates), "Backup Thu 05-03-2026 22:05"},
      {"Backup", evening, QLocale(QLocale::Dutch, QLocale::Netherlands), "Backup do 05-03-2026 22:05"},
  };
  for (const Case& c : cases) EXPECT_EQ(reportMailSubject(c.subject, c.time, c.locale), c.expected);
}

// The body is two lines, the text and then the subject setting, and the second line is kept even
// when the setting is empty.
TEST(MailMessage, TestMailBodyIsTheTextThenTheSubjectSetting) {
  EXPECT_EQ(testMailBody("This is a test message.", "Nightly"), QStringList({"This is a test message.", "Nightly"}));
  EXPECT_EQ(testMailBody("This is a test message.", ""), QStringList({"This is a test message.", ""}));
}

}  // namespace
}  // namespace arkwell::report
