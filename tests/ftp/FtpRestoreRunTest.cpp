// FTP restores against a real local server: from a set made by a backup
// run, through the page's steps, into the original place or another folder.
#include <sys/stat.h>

#include <QRandomGenerator>

#include "ftp/FtpRunFixture.h"
#include "support/Unchangeable.h"

namespace arkwell::ftp {
namespace {

using test::LocalFtpServer;
using test::q;

class FtpRestoreRunTest : public test::FtpRunFixture {
 protected:
  // A full backup of the source into a set, then the restore page's steps up to the set.
  void backupAndOpenSet(LocalFtpServer& server) {
    setServer(0, QStringLiteral("NAS"), server.port());
    addJob(QStringLiteral("Job"), src);
    run.runWithReport(true);
    ASSERT_TRUE(run.outcome().succeeded()) << host.lastReport().join('\n').toStdString();
    openSet();
  }
  void openSet() {
    restoreRun.connectButton(QStringLiteral("NAS"));
    ASSERT_EQ(restoreRun.state().serverStatus, QStringLiteral("NAS  connected!"));
    ASSERT_EQ(restoreRun.state().jobs, QStringList{QStringLiteral("Job")});
    restoreRun.jobClicked(QStringLiteral("Job"));
    ASSERT_EQ(restoreRun.state().sets, QStringList{QStringLiteral("F_20261210_10_00")});
    restoreRun.setClicked(QStringLiteral("F_20261210_10_00"));
  }
  disk::RestoreChoice choose(const QStringList& paths, int method, const QString& folder = QString()) {
    disk::RestoreChoice choice;
    for (const QString& p : restoreRun.offeredFiles()) choice.files.append({p, paths.contains(p)});
    choice.total = static_cast<int>(choice.files.size());
    choice.chosen = static_cast<int>(paths.size());
    choice.method = method;
    choice.methodCaption = QStringLiteral("method %1").arg(method);
    choice.originalPath = folder.isEmpty();
    choice.keepStructure = true;
    choice.folder = folder;
    return choice;
  }
  static QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
};

TEST_F(FtpRestoreRunTest, AnArchiveOfThreeVolumesComesBackToTheOriginalPlaceAndToAnotherFolder) {
  LocalFtpServer server(root);
  QByteArray big(25 * 1000 * 1000, Qt::Uninitialized);
  QRandomGenerator random(7);  // incompressible, so the archive needs three volumes of 10 MB
  random.fillRange(reinterpret_cast<quint32*>(big.data()), big.size() / 4);
  const QString bigPath = file(QStringLiteral("big.bin"), big, t0);
  const QString small = file(QStringLiteral("sub/small.txt"), "small", t0);
  backupAndOpenSet(server);
  ASSERT_TRUE(restoreRun.state().startEnabled);
  EXPECT_EQ(restoreRun.state().count, QStringLiteral("2"));
  EXPECT_EQ(restoreRun.state().kind, QStringLiteral("Full backup"));
  const QStringList setFiles = test::entries(root + QStringLiteral("/base/Job/F_20261210_10_00"));
  EXPECT_EQ(setFiles.filter(QRegularExpression(QStringLiteral("_big_bin\\.(KBF|002|003)$"))).size(), 3);

  // Into another folder, keeping the folders below it.
  const QString other = q(dir / "other");
  EXPECT_TRUE(restoreRun.restore(choose({bigPath, small}, 0, other)));
  EXPECT_EQ(read(other + bigPath), big);
  EXPECT_EQ(read(other + small), QByteArray("small"));
  EXPECT_FALSE(client.connected());
  EXPECT_TRUE(restoreRun.state().jobs.isEmpty());
  const QStringList report = host.lastReport();
  EXPECT_TRUE(report.contains(QStringLiteral("Files restored: 2"))) << report.join('\n').toStdString();
  EXPECT_TRUE(report.contains(QStringLiteral("Result: successful")));
  // The downloads do not stay behind.
  EXPECT_TRUE(test::entries(core::TFenP.TempFolder).filter(QStringLiteral(".KBF")).isEmpty());

  // To the original place, the file changed there meanwhile.
  file(QStringLiteral("big.bin"), "changed", t0.addDays(1));
  openSet();
  EXPECT_TRUE(restoreRun.restore(choose({bigPath}, 0)));
  EXPECT_EQ(read(bigPath), big);
}

TEST_F(FtpRestoreRunTest, MethodsDecideAboutExistingFiles) {
  LocalFtpServer server(root);
  const QString a = file(QStringLiteral("a.txt"), "archived a", t0);
  const QString b = file(QStringLiteral("b.txt"), "archived b", t0);
  backupAndOpenSet(server);
  struct Case {
    int method;
    QList<int> answers;  // for method 5, per file in order
    const char* expectedA;
    const char* expectedB;  // b is missing before the restore
    int skipped;
  };
  const Case cases[] = {
      {0, {}, "archived a", "archived b", 0},
      {1, {}, "archived a", "<missing>", 0},      // only files that exist
      {4, {}, "newer local a", "archived b", 0},  // never overwrite
      {5, {core::kButtonNo, core::kButtonYes}, "newer local a", "archived b", 1},
      {5, {core::kButtonCancel}, "newer local a", "<missing>", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    file(QStringLiteral("a.txt"), "newer local a", t0.addDays(1));
    QFile::remove(b);
    for (int answer : c.answers) host.dialogService.askAnswers.push_back(answer);
    if (!client.connected()) openSet();  // a restore ends with the connection
    restoreRun.restore(choose({a, b}, c.method));
    EXPECT_EQ(read(a), QByteArray(c.expectedA));
    EXPECT_EQ(read(b), QByteArray(c.expectedB));
    EXPECT_EQ(restoreRun.skipped, c.skipped);
    EXPECT_TRUE(host.dialogService.askAnswers.empty());
  }
}

TEST_F(FtpRestoreRunTest, WhatCannotBeRestoredIsNamedAndFailsTheRestore) {
  LocalFtpServer server(root);
  const QString a = file(QStringLiteral("a.txt"), "a", t0);
  const QString b = file(QStringLiteral("b.txt"), "b", t0);
  const QString c = file(QStringLiteral("c.txt"), "c", t0);
  backupAndOpenSet(server);
  const QString set = root + QStringLiteral("/base/Job/F_20261210_10_00/");
  // a's archive is gone, b's is damaged, c stays good; b's target is in use.
  QFile::remove(set + test::endingWith(test::entries(set), QStringLiteral("_src_a_txt.KBF")));
  const QString bArchive = set + test::endingWith(test::entries(set), QStringLiteral("_src_b_txt.KBF"));
  QFile::resize(bArchive, QFileInfo(bArchive).size() - 20);
  file(QStringLiteral("b.txt"), "local b", t0.addDays(1));
  QFile::remove(a);
  QFile::remove(c);

  EXPECT_FALSE(restoreRun.restore(choose({a, b, c}, 0)));
  EXPECT_EQ(read(c), QByteArray("c"));
  EXPECT_EQ(read(b), QByteArray("local b"));  // a damaged archive never damages the file it would replace
  EXPECT_EQ(restoreRun.failedArchives, 2);
  const QStringList report = host.lastReport();
  EXPECT_EQ(report.filter(QRegularExpression(QStringLiteral("^Cannot download .*_src_a_txt\\.KBF"))).size(), 1)
      << report.join('\n').toStdString();
  EXPECT_EQ(report.filter(QRegularExpression(QStringLiteral("^Cannot restore .*b\\.txt from"))).size(), 1);
  EXPECT_TRUE(report.contains(QStringLiteral("Archives not restored: 2")));
  EXPECT_TRUE(report.contains(QStringLiteral("Result: failed")));

  // A file in use (here one that cannot be replaced) is named and left alone.
  openSet();
  test::Unchangeable locked(c.toStdString());
  EXPECT_TRUE(restoreRun.restore(choose({c}, 0)));
  EXPECT_EQ(restoreRun.locked, 1);
  EXPECT_EQ(host.lastReport().filter(QStringLiteral("File in use, not restored: ") + c).size(), 1);
}

TEST_F(FtpRestoreRunTest, ArchiveNamesFromTheServerNeverLeadOutOfTheTemporaryFolder) {
  LocalFtpServer server(root);
  const QString a = file(QStringLiteral("a.txt"), "a", t0);
  setServer(0, QStringLiteral("NAS"), server.port());
  addJob(QStringLiteral("Job"), src);
  run.runWithReport(true);
  ASSERT_TRUE(run.outcome().succeeded());
  // A hostile list names an archive one folder up, where the server has one.
  const QString set = root + QStringLiteral("/base/Job/F_20261210_10_00/");
  core::Table list = core::loadTableFile(set + QStringLiteral("Job.FLK")).value();
  const QString good = list.cell(1, flk_column::BackupFileName);
  QFile::copy(set + good, root + QStringLiteral("/base/Job/outside.KBF"));
  list.setCell(1, flk_column::BackupFileName, QStringLiteral("../outside.KBF"));
  core::saveTableFile(set + QStringLiteral("Job.FLK"), list);
  openSet();
  ASSERT_TRUE(restoreRun.state().startEnabled);
  EXPECT_FALSE(restoreRun.restore(choose({a}, 0)));
  EXPECT_FALSE(QFile::exists(QFileInfo(core::TFenP.TempFolder).absolutePath() + QStringLiteral("/outside.KBF")));
  EXPECT_EQ(host.lastReport().filter(QStringLiteral("Unusable archive name \"../outside.KBF\"")).size(), 1);
}

TEST_F(FtpRestoreRunTest, AnArchiveRestoresOnlyTheFileItWasChosenFor) {
  LocalFtpServer server(root);
  const QString a = file(QStringLiteral("a.txt"), "a", t0);
  const QString b = file(QStringLiteral("b.txt"), "b", t0);
  backupAndOpenSet(server);
  // On the server, a's archive name now holds b's archive.
  const QString set = root + QStringLiteral("/base/Job/F_20261210_10_00/");
  const QString aArchive = set + test::endingWith(test::entries(set), QStringLiteral("_src_a_txt.KBF"));
  QFile::remove(aArchive);
  QFile::copy(set + test::endingWith(test::entries(set), QStringLiteral("_src_b_txt.KBF")), aArchive);
  QFile::remove(a);
  file(QStringLiteral("b.txt"), "local b", t0.addDays(1));
  restoreRun.restore(choose({a}, 0));
  EXPECT_EQ(read(b), QByteArray("local b"));
  EXPECT_FALSE(QFile::exists(a));
  EXPECT_EQ(host.lastReport().filter(QStringLiteral("Not the chosen file, left alone: ") + b).size(), 1);
}

TEST_F(FtpRestoreRunTest, ASetWithoutItsListOffersNothing) {
  LocalFtpServer server(root);
  file(QStringLiteral("a.txt"), "a", t0);
  backupAndOpenSet(server);
  ASSERT_TRUE(restoreRun.state().startEnabled);
  QDir().mkpath(root + QStringLiteral("/base/Job/I_20261211_10_00"));  // an upload that never finished
  restoreRun.setClicked(QStringLiteral("I_20261211_10_00"));
  EXPECT_FALSE(restoreRun.state().startEnabled);
  EXPECT_TRUE(restoreRun.offeredFiles().isEmpty());
  EXPECT_TRUE(restoreRun.state().count.startsWith(QStringLiteral("No file list: FTP server NAS")))
      << restoreRun.state().count.toStdString();
  EXPECT_EQ(restoreRun.state().kind, QStringLiteral("Incremental backup"));

  // A wrong password: the status says so and nothing is listed.
  restoreRun.connectButton(QStringLiteral("NAS"));  // disconnects
  data.settings.ftpServers[0].password = QStringLiteral("wrong");
  restoreRun.connectButton(QStringLiteral("NAS"));
  EXPECT_EQ(restoreRun.state().serverStatus, QStringLiteral("Problem connecting..."));
  EXPECT_TRUE(restoreRun.state().jobs.isEmpty());
}

TEST_F(FtpRestoreRunTest, FileDetailsListEveryRestoredFileAsTheBackupDoes) {
  LocalFtpServer server(root);
  const QString a = file(QStringLiteral("a.txt"), "a", t0);
  const QString empty = file(QStringLiteral("empty.txt"), "", t0);
  const QString b = file(QStringLiteral("sub/b.txt"), QByteArray(100000, 'b'), t0);
  data.settings.reportsFileDetails = true;
  backupAndOpenSet(server);
  const QString other = q(dir / "other");
  ASSERT_TRUE(restoreRun.restore(choose({a, empty, b}, 0, other)));
  const QStringList details = host.lastReport().filter(QRegularExpression(QStringLiteral("^file +[0-9]+: ")));
  // In the order restored: the list's order (sub-folders first).
  EXPECT_EQ(details,
            (QStringList{QStringLiteral("file      1: ") + other + b, QStringLiteral("file      2: ") + other + a,
                         QStringLiteral("file      3: ") + other + empty}))
      << host.lastReport().join('\n').toStdString();

  data.settings.reportsFileDetails = false;
  openSet();
  ASSERT_TRUE(restoreRun.restore(choose({a}, 0, other)));
  EXPECT_TRUE(host.lastReport().filter(QRegularExpression(QStringLiteral("^file +[0-9]+: "))).isEmpty());
}

// Folder listings and set lists beyond their limits are said, naming the
// server and the limit, instead of lists left empty without a word.
TEST_F(FtpRestoreRunTest, ListingsAndListsBeyondTheirLimitsAreSaid) {
  LocalFtpServer server(root);
  for (int i = 0; i < 40; ++i) file(QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0')), "x", t0);
  setServer(0, QStringLiteral("NAS"), server.port());
  addJob(QStringLiteral("Job"), src);
  run.runWithReport(true);
  ASSERT_TRUE(run.outcome().succeeded());
  for (int i = 0; i < 60; ++i) QDir().mkpath(root + QStringLiteral("/base/folder%1").arg(i));

  client.setMaxListingBytes(1000);
  restoreRun.connectButton(QStringLiteral("NAS"));
  EXPECT_TRUE(restoreRun.state().jobs.isEmpty());
  EXPECT_EQ(restoreRun.state().serverStatus,
            QStringLiteral("NAS  connected! No job folders: FTP server NAS (127.0.0.1:%1): the folder listing is "
                           "larger than 1000 bytes, the most that is read")
                .arg(server.port()));
  client.setMaxListingBytes(FtpClient::kMaxListingBytes);
  restoreRun.connectButton(QStringLiteral("NAS"));  // disconnects
  restoreRun.connectButton(QStringLiteral("NAS"));
  ASSERT_TRUE(restoreRun.state().jobs.contains(QStringLiteral("Job")));
  // A job folder that cannot be listed.
  restoreRun.jobClicked(QStringLiteral("missing"));
  EXPECT_TRUE(restoreRun.state().sets.isEmpty());
  EXPECT_TRUE(restoreRun.state().count.startsWith(QStringLiteral("No backup sets: FTP server NAS")))
      << restoreRun.state().count.toStdString();
  restoreRun.jobClicked(QStringLiteral("Job"));
  ASSERT_EQ(restoreRun.state().sets, QStringList{QStringLiteral("F_20261210_10_00")});

  // The set's list holds 40 files: above a limit of 39 it is not read.
  int pumps = 0;
  host.onPump = [&] { ++pumps; };
  restoreRun.maxListRows = 39;
  restoreRun.setClicked(QStringLiteral("F_20261210_10_00"));
  host.onPump = nullptr;
  EXPECT_FALSE(restoreRun.state().startEnabled);
  EXPECT_TRUE(restoreRun.offeredFiles().isEmpty());
  EXPECT_EQ(restoreRun.state().count,
            QStringLiteral("No file list: The set's file list holds more files than are read (39): "
                           "Job/F_20261210_10_00/Job.FLK, FTP server NAS"));
  restoreRun.maxListRows = 40;
  restoreRun.setClicked(QStringLiteral("F_20261210_10_00"));
  EXPECT_EQ(restoreRun.state().count, QStringLiteral("40"));
  EXPECT_TRUE(restoreRun.state().startEnabled);
}

// A long set list is read with the window answering, and only its set's
// rows are kept.
TEST_F(FtpRestoreRunTest, ALongListIsReadWhileTheWindowAnswers) {
  LocalFtpServer server(root);
  file(QStringLiteral("a.txt"), "a", t0);
  backupAndOpenSet(server);
  // The set's list as a long incremental one: 20,000 rows, 2 of them in the set.
  const QString setList = root + QStringLiteral("/base/Job/F_20261210_10_00/Job.FLK");
  core::Table list = core::loadTableFile(setList).value();
  for (int r = 0; r < 20000; ++r) {
    list.appendRow({r == 7 ? "Y" : "N", QStringLiteral("/data/f%1.txt").arg(r), "1", "", "2026-12-01 09:00",
                    QStringLiteral("f%1.KBF").arg(r)});
  }
  core::saveTableFile(setList, list);
  int pumps = 0;
  host.onPump = [&] { ++pumps; };
  restoreRun.setClicked(QStringLiteral("F_20261210_10_00"));
  host.onPump = nullptr;
  EXPECT_GE(pumps, 4);
  EXPECT_EQ(restoreRun.state().count, QStringLiteral("2"));
  EXPECT_EQ(restoreRun.fileList().rowCount(), 3) << "the title and the set's two rows";
  EXPECT_EQ(restoreRun.offeredFiles().last(), QStringLiteral("/data/f7.txt"));
}

}  // namespace
}  // namespace arkwell::ftp
