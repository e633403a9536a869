#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>
#include <functional>
#include <optional>

#include "report/LocalSmtpServer.h"
#include "report/MailSender.h"
#include "report/ReportFinisher.h"
#include "support/DefaultLocale.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace arkwell::report {
namespace {

// Ten thirty at +01:00, so both the Date header and the date the server parses are fixed.
const QDateTime kThursday(QDate(2026, 3, 5), QTime(10, 30, 0), Qt::OffsetFromUTC, 3600);
// The text finishReport is given and must add as a last report line when sending fails.
const QString kMailFailed = "Sending the report by e-mail failed";
// Short enough for a test, long enough for a loaded machine to answer.
constexpr int kShortTimeoutMs = 1000;

using test::DefaultLocale;

// Three recipients, one with a display name, so the envelope must carry only the bare addresses;
// server is the host:port field.
core::Settings mailSettings(const QString& server) {
  core::Settings s;
  s.mailSend = true;
  s.mailSmtp = server;
  s.mailFrom = "Backup <backup@example.org>";
  s.recipients = {"ann@example.org", "Bob <bob@example.org>", "carol@example.org"};
  s.mailSubject = "Nightly";
  return s;
}

// The subfolder is made first because LocalSmtpServer needs an existing folder.
QString serverFolder(const test::TempDir& dir) {
  test::makeFolder(dir / "smtp");
  return QString::fromStdString(dir / "smtp");
}

// One report to three recipients must go out as one MAIL FROM, three RCPT TO and one DATA. The
// lines test dots, a 300-character line, non-ASCII, a tab, a trailing blank and a final empty
// line, and as the server's parser decodes them each must come back unchanged, ending in CR LF.
TEST(MailSender, ReportMailArrivesWholeInOneTransaction) {
  const DefaultLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
  test::TempDir dir;
  test::LocalSmtpServer server(serverFolder(dir));
  const QStringList lines = {
      "Report Backup/Restore Arkwell Backup", ".",   ".hidden", "..two dots", QString(300, 'x'), "Grüße aus Köln",
      "tab\tand a trailing blank ",           "a=b", ""};
  QStringList statuses;
  sendReportMail(mailSettings(server.field()), lines, kThursday, {},
                 [&](const QString& message) { statuses << message; });

  const QList<test::ReceivedMail> mails = server.received();
  ASSERT_EQ(mails.size(), 1);
  const test::ReceivedMail& mail = mails[0];
  EXPECT_EQ(mail.mailFrom, "backup@example.org");
  EXPECT_EQ(mail.rcptTos, QStringList({"ann@example.org", "bob@example.org", "carol@example.org"}));
  EXPECT_EQ(mail.greetingName, "127.0.0.1") << "the host part of the field, without the port";
  EXPECT_FALSE(mail.tls);
  EXPECT_EQ(mail.login, "");
  // Only envelope commands are kept, so the greeting and closing commands do not change the count.
  const QStringList transaction = server.commands().filter(QRegularExpression("^(MAIL|RCPT|DATA)"));
  ASSERT_EQ(transaction.size(), 5) << transaction.join(" | ").toStdString();
  // startsWith leaves room for parameters after the address on the MAIL line.
  EXPECT_TRUE(transaction[0].startsWith("MAIL FROM:<backup@example.org>")) << "one transaction for every recipient";
  EXPECT_EQ(transaction.mid(1), QStringList({"RCPT TO:<ann@example.org>", "RCPT TO:<bob@example.org>",
                                             "RCPT TO:<carol@example.org>", "DATA"}));

  EXPECT_EQ(mail.defects, QStringList());
  EXPECT_EQ(mail.headerNames, QStringList({"Date", "From", "To", "Subject", "Message-ID", "MIME-Version",
                                           "Content-Type", "Content-Transfer-Encoding"}));
  // The parser gives the Date header as ISO 8601, so +01:00 shows the offset of kThursday was
  // kept.
  EXPECT_EQ(mail.date, "2026-03-05T10:30:00+01:00");
  EXPECT_EQ(mail.headers["From"], "Backup <backup@example.org>");
  EXPECT_EQ(mail.headers["To"], "ann@example.org, Bob <bob@example.org>, carol@example.org");
  EXPECT_EQ(mail.headers["Subject"], "Nightly Thu 05-03-2026 10:30");
  EXPECT_TRUE(mail.headers["Message-ID"].endsWith("@example.org>")) << mail.headers["Message-ID"].toStdString();
  EXPECT_EQ(mail.body, ("Report Backup/Restore Arkwell Backup\r\n.\r\n.hidden\r\n..two dots\r\n" + QString(300, 'x') +
                        "\r\nGrüße aus Köln\r\ntab\tand a trailing blank \r\na=b\r\n\r\n"));

  const QString where = server.field();
  EXPECT_EQ(statuses, QStringList({"Connecting to " + where, "Connected to " + where, "Sending the message",
                                   "Message sent", MailSender::kDisconnected}));
}

// The encoded non-ASCII subject must arrive decoded, and sendTestMail's body is the test text
// followed by the subject setting, sent to all three recipients.
TEST(MailSender, NonAsciiSubjectAndTestMailReachTheReader) {
  const DefaultLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
  test::TempDir dir;
  test::LocalSmtpServer server(serverFolder(dir));
  core::Settings settings = mailSettings(server.field());
  settings.mailSubject = "Sicherung läuft";
  sendTestMail(settings, "This is a test message.", kThursday, {}, {});

  const QList<test::ReceivedMail> mails = server.received();
  ASSERT_EQ(mails.size(), 1);
  EXPECT_EQ(mails[0].headers["Subject"], "Sicherung läuft Thu 05-03-2026 10:30");
  EXPECT_EQ(mails[0].body, "This is a test message.\r\nSicherung läuft\r\n");
  EXPECT_EQ(mails[0].rcptTos.size(), 3);
}

// The certificate the server made is trusted here, so STARTTLS must be used whenever offered, and
// with a login AUTH PLAIN must follow STARTTLS and never come before it.
TEST(MailSender, StartTlsAndLoginAsTheServerOffers) {
  struct Case {
    const char* name;
    QStringList options;
    bool login;
    bool tls;
  };
  const Case cases[] = {
      {"STARTTLS offered, no login", {"tls"}, false, true},
      {"STARTTLS and login", {"tls", "auth"}, true, true},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    test::LocalSmtpServer server(serverFolder(dir), c.options);
    const test::ScopedEnv ca("ARKWELLBACKUP_CA_FILE", server.certificate().toStdString());
    // The settings are the server field, user and password; an empty user and password mean no
    // login.
    MailSender sender(
        {server.field(), c.login ? test::LocalSmtpServer::kUser : "", c.login ? test::LocalSmtpServer::kPassword : ""});
    sender.SendMail("backup@example.org", "s", {"over TLS"}, {"ann@example.org"}, kThursday);

    const QList<test::ReceivedMail> mails = server.received();
    ASSERT_EQ(mails.size(), 1) << c.name;
    EXPECT_EQ(mails[0].tls, c.tls) << c.name;
    EXPECT_EQ(mails[0].login, c.login ? "mailer" : "") << c.name;
    EXPECT_EQ(mails[0].body, "over TLS\r\n") << c.name;
    const QStringList commands = server.commands();
    EXPECT_EQ(commands.filter(QRegularExpression("^(STARTTLS|AUTH)")),
              c.login ? QStringList({"STARTTLS", "AUTH PLAIN"}) : QStringList({"STARTTLS"}))
        << c.name << ": the login only after STARTTLS";
  }
}

// With the CA file set empty the certificate cannot be checked. The mail may still travel
// encrypted only when no password would be sent and a checked certificate is not required (the
// fourth setting). Otherwise sending must fail with a message that mentions the certificate, and
// AUTH PLAIN never reaches the server.
TEST(MailSender, ACertificateThatCannotBeCheckedCarriesMailOnlyWithoutPasswordOrRequirement) {
  // The server's self-signed certificate is not trusted here (no CA file).
  struct Case {
    const char* name;
    bool password;
    bool requireChecked;
    bool delivered;
  };
  const Case cases[] = {
      {"no password: STARTTLS without the check", false, false, true},
      {"no password, a checked certificate required", false, true, false},
      {"password: the check holds", true, false, false},
      {"password and the requirement", true, true, false},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    test::LocalSmtpServer server(serverFolder(dir), c.password ? QStringList{"tls", "auth"} : QStringList{"tls"});
    const test::ScopedEnv ca("ARKWELLBACKUP_CA_FILE", "");
    MailSender sender({server.field(), c.password ? test::LocalSmtpServer::kUser : "",
                       c.password ? test::LocalSmtpServer::kPassword : "", c.requireChecked});
    QString failure;
    try {
      sender.SendMail("backup@example.org", "s", {"report"}, {"ann@example.org"}, kThursday);
    } catch (const MailError& error) {
      failure = error.message();
    }
    const QList<test::ReceivedMail> mails = server.received();
    if (c.delivered) {
      EXPECT_EQ(failure, "") << c.name;
      ASSERT_EQ(mails.size(), 1) << c.name;
      EXPECT_TRUE(mails[0].tls) << c.name << ": still encrypted";
    } else {
      EXPECT_TRUE(failure.contains("certificate", Qt::CaseInsensitive)) << c.name << ": " << failure.toStdString();
      EXPECT_EQ(mails.size(), 0) << c.name;
      EXPECT_FALSE(server.commands().contains("AUTH PLAIN")) << c.name << ": no password sent";
    }
  }
}

TEST(MailSender, FailuresNameTheServerAndTheReason) {
  struct Case {
    const char* name;
    std::optional<QStringList> serverOptions;  // none: nothing listens
    bool login;
    QString password;
    bool trustCertificate;
    const char* reason;  // a part of the message
  };
  const Case cases[] = {
      {"refused recipient", QStringList{"refuse:bob@example.org"}, false, "", false,
       "(server reply: 550 5.1.1 <bob@example.org>: recipient refused)"},
      {"nothing listens", std::nullopt, false, "", false, "Couldn't connect to server"},
      {"server never answers", QStringList{"silent"}, false, "", false, "no answer within 1 s"},
      {"password with no STARTTLS on offer", QStringList{"auth"}, true, test::LocalSmtpServer::kPassword, false,
       "STARTTLS"},
      {"wrong password", QStringList{"tls", "auth"}, true, "wrong", true, "535"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    // An empty optional means no server at all; closedLocalPort gives a port where nothing
    // listens.
    std::optional<test::LocalSmtpServer> server;
    int port = 0;
    if (c.serverOptions) {
      server.emplace(serverFolder(dir), *c.serverOptions);
      port = server->port();
    } else {
      port = test::closedLocalPort();
    }
    const test::ScopedEnv ca("ARKWELLBACKUP_CA_FILE",
                             c.trustCertificate && server ? server->certificate().toStdString() : "");
    // The second argument is the reply timeout in milliseconds.
    MailSender sender({"127.0.0.1:" + QString::number(port), c.login ? test::LocalSmtpServer::kUser : "", c.password},
                      kShortTimeoutMs);
    int pumped = 0;
    QStringList statuses;
    // pump is called while the sender waits, so a caller can keep its event loop running; the
    // silent case checks that it was called.
    sender.pump = [&] { ++pumped; };
    sender.status = [&](const QString& message) { statuses << message; };
    try {
      sender.SendMail("backup@example.org", "s", {"x"}, {"ann@example.org", "bob@example.org"}, kThursday);
      ADD_FAILURE() << c.name << ": sent";
    } catch (const MailError& error) {
      EXPECT_TRUE(error.message().startsWith(QStringLiteral("SMTP server 127.0.0.1:%1: ").arg(port)))
          << c.name << ": " << error.what();
      EXPECT_TRUE(error.message().contains(c.reason)) << c.name << ": " << error.what();
    }
    // value() gives an empty string when no status came, so the check fails instead of reading out
    // of range.
    EXPECT_EQ(statuses.value(statuses.size() - 1), MailSender::kDisconnected) << c.name;
    // The server-side checks below need a server, so the nothing-listens case stops here.
    if (!server) continue;
    // No mail is delivered even when only one of the two recipients is refused.
    EXPECT_EQ(server->received().size(), 0) << c.name;
    if (c.login && !c.serverOptions->contains("tls")) {
      EXPECT_EQ(server->commands().filter("AUTH"), QStringList()) << c.name << ": the password never goes in clear";
    }
    if (c.serverOptions->contains("silent")) {
      EXPECT_GT(pumped, 0) << "the wait kept the window alive";
    }
  }
}

// The settings are checked before any connection: a blank server, a port beyond 65535, a blank
// sender or only blank recipients give this exact message and no status at all. A field that
// cannot be parsed is quoted as typed, and once it is parsed, host:port is shown.
TEST(MailSender, BadSettingsFailBeforeAnyConnection) {
  struct Case {
    const char* name;
    QString server;
    QString sender;
    QStringList recipients;
    const char* message;
  };
  const Case cases[] = {
      {"no server", " ", "a@example.org", {"b@example.org"}, "No SMTP server is set"},
      {"bad port",
       "mail.lan:99999",
       "a@example.org",
       {"b@example.org"},
       "SMTP server \"mail.lan:99999\": no valid host or port (host or host:port)"},
      {"no sender", "mail.lan", "  ", {"b@example.org"}, "SMTP server mail.lan:25: no sender address (From)"},
      {"only blank recipients", "mail.lan", "a@example.org", {"", "  "}, "SMTP server mail.lan:25: no recipient (To)"},
  };
  for (const Case& c : cases) {
    MailSender sender({c.server, "", ""});
    QStringList statuses;
    sender.status = [&](const QString& message) { statuses << message; };
    try {
      sender.SendMail(c.sender, "s", {"x"}, c.recipients, kThursday);
      ADD_FAILURE() << c.name << ": sent";
    } catch (const MailError& error) {
      EXPECT_EQ(error.message(), c.message) << c.name;
    }
    EXPECT_EQ(statuses, QStringList()) << c.name << ": never connecting";
  }
}

// finishReport gets the report, the options and a callback that sends the body lines. When sending
// to a port where nothing listens fails, the result is marked mailFailed and kMailFailed is added
// as the last line; otherwise the lines stay as they were. Only the first case reaches the server,
// so exactly one mail arrives.
TEST(MailSender, EndReportMailsTheReportOrEndsItWithTheFailureText) {
  test::TempDir dir;
  test::LocalSmtpServer server(serverFolder(dir));
  ReportOptions options;
  options.mail = true;
  options.mailFailedText = kMailFailed;

  struct Case {
    const char* name;
    QString field;
    bool fails;
  };
  const Case cases[] = {
      {"server answers", server.field(), false},
      {"nothing listens", "127.0.0.1:" + QString::number(test::closedLocalPort()), true},
  };
  for (const Case& c : cases) {
    const core::Settings settings = mailSettings(c.field);
    RunReport report;
    report.StartReport();
    report.AddReportLine("Disk backup: 2 jobs");
    const QStringList lines = report.lines();
    const FinishedReport result = finishReport(report, options, kThursday, [&](const QStringList& body) {
      sendReportMail(settings, body, kThursday, {}, {});
    });
    EXPECT_EQ(result.mailFailed, c.fails) << c.name;
    EXPECT_EQ(result.lines, c.fails ? lines + QStringList{kMailFailed} : lines) << c.name;
  }
  const QList<test::ReceivedMail> mails = server.received();
  ASSERT_EQ(mails.size(), 1);
  // The body ends with the line added to the report, followed by CR LF.
  EXPECT_TRUE(mails[0].body.endsWith("\r\nDisk backup: 2 jobs\r\n")) << mails[0].body.toStdString();
}

}  // namespace
}  // namespace arkwell::report
