// The restore-from-FTP page against a real local server: sets made by a real
// FTP backup, chosen step by step on the page and restored through the
// selection dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "archive/BackupFile.h"
#include "core/Clock.h"
#include "core/JobTableLayouts.h"
#include "core/Paths.h"
#include "disk/ScriptedHost.h"
#include "ftp/FtpBackupRun.h"
#include "ftp/FtpClient.h"
#include "ftp/FtpRestoreRun.h"
#include "ftp/LocalFtpServer.h"
#include "gui/FtpRestoreController.h"
#include "gui/SelectFilesDialog.h"
#include "gui/pages/FtpRestorePage.h"
#include "support/TempDir.h"

namespace arkwell::gui {
namespace {

using test::LocalFtpServer;

// Turns the std::string paths that the temp directory builds with operator/ into the QString form
// that the page, the settings and the Qt file APIs take.
QString q(const std::string& s) {
  return QString::fromStdString(s);
}

// Collects each row's text in list order, so a whole list can be checked against one QStringList;
// an empty widget gives an empty list.
QStringList entries(const QListWidget& list) {
  QStringList result;
  for (int i = 0; i < list.count(); ++i) result << list.item(i)->text();
  return result;
}

// Clicks the centre of the one row whose text matches exactly, so the page reacts as it would to a
// real mouse pick; if there is no such row or more than one, the assertion fails and this helper
// returns before any click.
void clickEntry(QListWidget& list, const QString& text) {
  const QList<QListWidgetItem*> found = list.findItems(text, Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << text.toStdString();
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(found.first()).center());
}

// Reads the whole file; a file that cannot be opened gives "<missing>", so a failed restore shows
// up as a readable mismatch instead of an empty array.
QByteArray contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class FtpRestorePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The global path record is copied here and put back in TearDown, because the temp and data
    // folders are pointed into this test's own directory.
    savedPaths = core::TFenP;
    core::TFenP.TempFolder = q(dir / "temp");
    core::TFenP.DataFolder = q(dir / "data");
    // The base folder must exist under the server root, since server slot 1 names "base" as its
    // base folder; the out folder receives the restore in the first test.
    for (const QString& folder : {core::TFenP.TempFolder, core::TFenP.DataFolder, root + "/base", q(dir / "out")}) {
      ASSERT_TRUE(QDir().mkpath(folder));
    }
    test::writeFile(dir / "src/a.txt", "alpha");
    // 70000 'b's plus "end" make b.txt much larger than a.txt, so the restored contents are
    // checked on more than a few bytes.
    test::writeFile(dir / "src/sub/b.txt", std::string(70000, 'b') + "end");
    server = std::make_unique<LocalFtpServer>(root);
    // Slot 0 only gets a name and is not marked usable; the first test expects the page to list
    // only slot 1, "NAS".
    data.settings.ftpServers[0].name = "Old";
    core::FtpServerSettings& s = data.settings.ftpServers[1];
    s.name = "NAS";
    s.host = "127.0.0.1";
    s.port = QString::number(server->port());
    s.userId = LocalFtpServer::kUser;
    s.password = LocalFtpServer::kPassword;
    s.baseDir = "base";
    s.passive = true;
    s.canBeUsed = true;
    data.settings.ftpMaxDays = 10;
    data.settings.ftpMinKeep = 3;
    // The job table starts from the FTP layout's designed table and gets one job, "Docs", over the
    // src folder with mask *.*.
    data.ftpJobs = core::ftpTableLayout().designTable();
    data.ftpJobs.appendRow({"Y", "Docs", q(dir / "src"), "*.*", "Y", "-"});
    client.setTimeoutMs(5000);
    // The restore run's waits become no-ops so steps do not sleep; the first test swaps in its own
    // to act during each wait.
    run.pause = [](int) {};
    page.show();
  }
  void TearDown() override {
    // The client is disconnected, the fixed clock cleared and the paths restored, so the next test
    // starts with real time and the original folders.
    client.disconnect();
    core::setFixedDateTime({});
    core::TFenP = savedPaths;
  }

  // A full FTP backup of the job, its set named after `time`.
  void backUp(const QTime& time) {
    // The fixed clock names the set: 10:00 on this date gives "F_20261210_10_00", and 10:05 gives
    // "F_20261210_10_05".
    core::setFixedDateTime(QDateTime(QDate(2026, 12, 10), time));
    ftp::FtpBackupRun backup(host, data, engine, client);
    backup.pause = [](int) {};
    // commandLine is true only while the backup runs and is false again before any page step.
    host.commandLine = true;
    backup.runWithReport(true);
    host.commandLine = false;
    ASSERT_TRUE(backup.outcome().succeeded()) << backup.outcome().problems().join('\n').toStdString();
  }
  // The page shown, the server chosen and Connect clicked.
  void connectToServer() {
    // Order matters: pageShown fills the server list, and Connect is only enabled once row 0 is
    // chosen.
    controller.pageShown();
    page.serverList()->setCurrentRow(0);
    page.connectButton()->click();
  }
  QString status() const { return page.serverStatusValue()->text(); }
  QString caption() const { return page.connectButton()->text(); }

  test::TempDir dir;
  core::PathRecord savedPaths;
  QString root = q(dir / "server");
  test::ScriptedHost host;
  core::ProgramData data;
  archive::TBackupFile engine;
  ftp::FtpClient client;
  std::unique_ptr<LocalFtpServer> server;
  ftp::FtpRestoreRun run{host, data, engine, client};
  FtpRestorePage page;
  SelectFilesDialog dialog;
  // Members are built in declaration order, so host, data, engine, client, page and dialog exist
  // before run and controller bind to them; the lambda lets the controller ask whether the client
  // is connected.
  FtpRestoreController controller{page, dialog, host, run, [this] { return client.connected(); }};
};

TEST_F(FtpRestorePageTest, ServerJobAndSetLeadToARestoreIntoAnotherFolder) {
  backUp(QTime(10, 0));
  const QString a = q(dir / "src/a.txt");
  const QString b = q(dir / "src/sub/b.txt");
  const QString out = q(dir / "out");

  controller.pageShown();
  EXPECT_EQ(entries(*page.serverList()), QStringList({"NAS"})) << "usable servers only";
  EXPECT_FALSE(page.connectButton()->isEnabled());
  EXPECT_FALSE(page.startButton()->isEnabled());
  page.serverList()->setCurrentRow(0);
  EXPECT_TRUE(page.connectButton()->isEnabled());

  // Every wait of every step: a click on Connect meanwhile must be ignored,
  // neither a second login nor a disconnect in the middle of the step.
  int pauses = 0;
  // Every wait inside a step clicks Connect; the checks below expect this to cause neither a
  // second login (logins + 1 only) nor a disconnect.
  run.pause = [&](int) {
    ++pauses;
    page.connectButton()->click();
  };
  const int logins = server->logins();
  page.connectButton()->click();
  EXPECT_EQ(status(), "NAS  connected!");
  EXPECT_EQ(caption(), "Disconnect");
  EXPECT_EQ(entries(*page.backupList()), QStringList({"Docs"}));
  EXPECT_EQ(server->logins(), logins + 1);

  clickEntry(*page.backupList(), "Docs");
  EXPECT_EQ(page.jobFolderValue()->text(), "Docs");
  EXPECT_EQ(entries(*page.dateList()), QStringList({"F_20261210_10_00"}));
  EXPECT_FALSE(page.startButton()->isEnabled());

  clickEntry(*page.dateList(), "F_20261210_10_00");
  EXPECT_EQ(page.setValue()->text(), "F_20261210_10_00");
  EXPECT_EQ(page.kindValue()->text(), "Full backup");
  EXPECT_EQ(page.countValue()->text(), "2");
  EXPECT_EQ(entries(*page.fileList()).size(), 2);
  EXPECT_TRUE(entries(*page.fileList()).contains(b));
  EXPECT_TRUE(page.startButton()->isEnabled());

  // A second pageShown while a server is chosen must leave the status and lists as they are.
  controller.pageShown();
  EXPECT_EQ(status(), "NAS  connected!") << "with a server chosen the page stays as it was";
  EXPECT_EQ(entries(*page.dateList()), QStringList({"F_20261210_10_00"}));

  // A dialog that returns false acts as Cancel: nothing is restored, Start stays enabled and the
  // client stays connected.
  controller.showDialog = [](SelectFilesDialog&) { return false; };
  page.startButton()->click();
  EXPECT_TRUE(page.startButton()->isEnabled()) << "Cancel restores nothing";
  EXPECT_TRUE(client.connected());

  bool shown = false;
  controller.showDialog = [&](SelectFilesDialog& d) {
    shown = true;
    EXPECT_EQ(d.totalFiles(), 2);
    EXPECT_EQ(d.findChild<QLabel*>("label1")->text(), "Docs, Full backup");
    // With cbOrgPad unticked, each file's full original path is put under the chosen folder, so
    // the restored a.txt is read at out + a.
    d.findChild<QCheckBox*>("cbOrgPad")->setChecked(false);
    d.setChosenFolder(out);
    return true;
  };
  page.startButton()->click();
  EXPECT_TRUE(shown);
  EXPECT_EQ(contents(out + a), "alpha");
  EXPECT_EQ(contents(out + b), QByteArray(70000, 'b') + "end");
  const QStringList report = host.lastReport();
  for (const char* line : {"FTP server: NAS  connected!", "Backup: Docs", "Restore method: Always",
                           "Files in backup: 2", "Files selected: 2", "Files restored: 2", "Result: successful"}) {
    EXPECT_TRUE(report.contains(line)) << line << "\n" << report.join('\n').toStdString();
  }
  // After a successful restore the controller disconnects and empties the lists, so Start stays
  // off until a server, job and set are chosen again.
  EXPECT_FALSE(client.connected());
  EXPECT_EQ(caption(), "Connect");
  EXPECT_TRUE(page.connectButton()->isEnabled());
  EXPECT_EQ(entries(*page.backupList()), QStringList());
  EXPECT_EQ(entries(*page.dateList()), QStringList());
  EXPECT_FALSE(page.startButton()->isEnabled());
  // pauses > 0 shows that the Connect clicks during waits really happened; an unchanged login
  // count shows they were ignored.
  EXPECT_GT(pauses, 0);
  EXPECT_EQ(server->logins(), logins + 1);
}

TEST_F(FtpRestorePageTest, ASetWithoutItsFileListCannotBeStarted) {
  backUp(QTime(10, 0));
  backUp(QTime(10, 5));
  // Only the 10:05 set loses its .FLK file, while the 10:00 set keeps its own, so the test can
  // tell whether the page falls back on the earlier set's list.
  ASSERT_TRUE(QFile::remove(root + "/base/Docs/F_20261210_10_05/Docs.FLK"));
  connectToServer();
  clickEntry(*page.backupList(), "Docs");
  clickEntry(*page.dateList(), "F_20261210_10_00");
  ASSERT_TRUE(page.startButton()->isEnabled());

  // The keyboard: the current entry chosen with Return.
  page.dateList()->setCurrentItem(page.dateList()->findItems("F_20261210_10_05", Qt::MatchExactly).value(0));
  // Return on the current row must choose it just as a click does.
  QTest::keyClick(page.dateList(), Qt::Key_Return);
  EXPECT_EQ(page.setValue()->text(), "F_20261210_10_05");
  EXPECT_TRUE(page.countValue()->text().startsWith("No file list: ")) << page.countValue()->text().toStdString();
  EXPECT_FALSE(page.startButton()->isEnabled()) << "never the earlier set's list";
  EXPECT_EQ(entries(*page.fileList()), QStringList());
  EXPECT_EQ(page.dateList()->currentItem()->text(), "F_20261210_10_05");
}

TEST_F(FtpRestorePageTest, FailedConnectsSayWhyAndABackupInProgressStopsEveryStep) {
  backUp(QTime(10, 0));
  struct Case {
    const char* what;
    QString password;
    QString baseDir;
    QString status;
    QString caption;
  };
  // A wrong password leaves no connection, so the caption stays "Connect"; a missing base folder
  // comes after a good login, so the client stays connected and the caption reads "Disconnect".
  const Case cases[] = {
      {"wrong password", "wrong", "base", "Problem connecting...", "Connect"},
      {"no base folder", LocalFtpServer::kPassword, "gone", "Basedir gone not found!", "Disconnect"},
  };
  for (const Case& c : cases) {
    data.settings.ftpServers[1].password = c.password;
    data.settings.ftpServers[1].baseDir = c.baseDir;
    connectToServer();
    EXPECT_EQ(status(), c.status) << c.what;
    EXPECT_EQ(caption(), c.caption) << c.what;
    EXPECT_EQ(entries(*page.backupList()), QStringList()) << c.what;
    EXPECT_FALSE(page.startButton()->isEnabled()) << c.what;
  }
  // The second case left the client connected, so one click here disconnects.
  page.connectButton()->click();
  EXPECT_FALSE(client.connected());
  EXPECT_EQ(caption(), "Connect");

  data.settings.ftpServers[1].baseDir = "base";
  connectToServer();
  ASSERT_EQ(entries(*page.backupList()), QStringList({"Docs"}));
  // While an FTP backup is marked busy, the job click and the Connect click are each answered with
  // the "in progress" message (two calls) and do nothing else.
  host.busy[core::RunKind::FtpRun] = true;
  const int logins = server->logins();
  clickEntry(*page.backupList(), "Docs");
  page.connectButton()->click();
  // Lets queued events run, so that any handling the two clicks left pending has finished before
  // the checks.
  QCoreApplication::processEvents();
  EXPECT_EQ(host.dialogService.calls.size(), 2u);
  for (const test::ScriptedDialogs::Call& call : host.dialogService.calls) {
    EXPECT_EQ(call.text, "FTP-Backup in progress...");
  }
  EXPECT_TRUE(client.connected()) << "Connect did not disconnect";
  EXPECT_EQ(entries(*page.dateList()), QStringList());
  EXPECT_TRUE(page.backupList()->selectedItems().isEmpty()) << "the click chose nothing";
  // No new login shows that Connect neither disconnected nor reconnected.
  EXPECT_EQ(server->logins(), logins);
}

// A folder listing beyond its limit is said on the page, naming the server
// and the limit, not shown as a server without backups.
TEST_F(FtpRestorePageTest, AListingBeyondItsLimitIsSaidBesideTheServer) {
  backUp(QTime(10, 0));
  // Thirty more folders in base make the listing longer than the 1000-byte limit set on the next
  // line.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/base/more%1").arg(i)));
  client.setMaxListingBytes(1000);
  connectToServer();
  // The listing fails, so no job appears, and the status names the server, its address and port,
  // and the limit, instead of showing an empty server.
  EXPECT_EQ(entries(*page.backupList()), QStringList());
  EXPECT_EQ(status(),
            QStringLiteral("NAS  connected! No job folders: FTP server NAS (127.0.0.1:%1): the folder listing "
                           "is larger than 1000 bytes, the most that is read")
                .arg(server->port()));
}

}  // namespace
}  // namespace arkwell::gui
