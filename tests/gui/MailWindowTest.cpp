// Mail from the window against a real local SMTP server: the test mail of
// the settings page, and the report of a run from the disk page.
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include "core/Clock.h"
#include "gui/WindowTestSupport.h"
#include "gui/pages/JobTablePage.h"
#include "gui/pages/SettingsPage.h"
#include "gui/settings/ReportSettingsPage.h"
#include "report/LocalSmtpServer.h"
#include "support/Sandbox.h"

namespace arkwell::gui {
namespace {

// Fixture for mail tests: each test gets its mail folder created before it and the fixed clock
// cleared after it.
class MailWindow : public test::WindowTest {
 protected:
  void SetUp() override {
    installLanguageFile();
    // Created up front because each test hands this path to its local SMTP server.
    QDir().mkpath(mailFolder());
  }
  void TearDown() override {
    // Clears the fixed date time so a clock set by one test does not carry into the next; it runs
    // before the base teardown.
    core::setFixedDateTime({});
    WindowTest::TearDown();
  }
  QString mailFolder() const { return QString::fromStdString(dir / "mail"); }
  // Fills the mail settings straight into the window's data after start(). It uses two recipients
  // so the tests can check every RCPT TO, and a fixed subject so they can find it in the mail.
  MainWindow& startMailingTo(const QString& server) {
    MainWindow& w = start();
    core::Settings& s = w.data().settings;
    s.mailSmtp = server;
    s.mailFrom = "backup@example.org";
    s.recipients = {"ann@example.org", "bob@example.org"};
    s.mailSubject = "Nightly";
    return w;
  }
};

TEST_F(MailWindow, TheTestMailSaysHowItWent) {
  test::LocalSmtpServer server(mailFolder());
  MainWindow& w = startMailingTo(server.field());
  ReportSettingsPage& page = *w.settingsPage()->reportPage();
  // The send completes inside click(), since the server's received list is read right after with
  // no wait.
  page.testMailButton()->click();
  ASSERT_EQ(server.received().size(), 1);
  const test::ReceivedMail mail = server.received().first();
  EXPECT_EQ(mail.rcptTos, QStringList({"ann@example.org", "bob@example.org"}));
  // The body is streamed on failure so a missing text can be seen in the output.
  EXPECT_TRUE(mail.body.contains(w.texts()[126])) << mail.body.toStdString();
  EXPECT_TRUE(mail.body.contains("Nightly"));
  EXPECT_EQ(page.mailStatusLabel()->text(), w.texts()[127]);
  // By the time click() returns, the mail pane already shows language text 256, so the session is
  // over.
  EXPECT_EQ(w.statusPane(MainWindow::kMailPane)->text(), w.texts()[256]) << "the client disconnected";
  EXPECT_TRUE(page.testMailButton()->isEnabled());
  // A successful test mail shows no message box.
  EXPECT_TRUE(shownMessages().isEmpty());

  // A port with nothing listening makes the same button's send fail.
  const int closed = test::closedLocalPort();
  w.data().settings.mailSmtp = QString("127.0.0.1:%1").arg(closed);
  page.testMailButton()->click();
  EXPECT_EQ(page.mailStatusLabel()->text(), w.texts()[128]);
  ASSERT_EQ(shownMessages().size(), 1);
  // The one message shown names the host and port that were tried.
  EXPECT_TRUE(shownMessages()[0].contains(QString("127.0.0.1:%1").arg(closed))) << shownMessages()[0].toStdString();
}

TEST_F(MailWindow, ARunsReportIsMailedWithTheDateInItsSubject) {
  test::LocalSmtpServer server(mailFolder());
  test::writeFile(dir / "src/a.txt", "alpha");
  // One active job, Docs, copies src to dest with mask *.* and subfolders. The header uses the
  // Dutch column names.
  writeDataFile("Disk.csv", QString("Actief,Naam,Bron,Masker,Submappen,Doel,Laatst\r\nY,Docs,%1,*.*,Y,%2,-\r\n")
                                .arg(QString::fromStdString(dir / "src"), QString::fromStdString(dir / "dest")));
  // 5 March 2026 is a Thursday.
  core::setFixedDateTime(QDateTime(QDate(2026, 3, 5), QTime(10, 30)));
  MainWindow& w = startMailingTo(server.field());
  // Mailing after a run is switched on only after start(), directly in the settings.
  w.data().settings.mailSend = true;
  // Both the full run and its mail finish inside click().
  w.diskBackupPage()->fullButton()->click();
  ASSERT_EQ(server.received().size(), 1);
  const test::ReceivedMail mail = server.received().first();
  // The subject is the configured subject, followed by the fixed clock's short weekday, its
  // day-month-year and its hour:minute.
  EXPECT_EQ(mail.headers.value("Subject"), "Nightly Thu 05-03-2026 10:30");
  EXPECT_TRUE(mail.body.contains(w.texts()[78] + " Docs")) << mail.body.toStdString();
  EXPECT_FALSE(mail.body.contains(w.texts()[86])) << "it was sent";

  // No internet: no mail, and no line saying it failed.
  w.data().settings.internetAccess = 0;
  // Moved one minute so this run does not share the first run's minute.
  core::setFixedDateTime(QDateTime(QDate(2026, 3, 5), QTime(10, 31)));
  w.diskBackupPage()->fullButton()->click();
  // The count stays at one: this run sent nothing.
  EXPECT_EQ(server.received().size(), 1);
}

}  // namespace
}  // namespace arkwell::gui
