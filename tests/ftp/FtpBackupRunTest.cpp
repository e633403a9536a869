// FTP backup runs against a real local server: the set layout, the file
// list, the report, incremental runs, the choice of server, the upload
// attempts and the mends for names that clash.
#include <gtest/gtest.h>
#include <utime.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "archive/BackupFile.h"
#include "core/Clock.h"
#include "core/JobTableLayouts.h"
#include "core/Paths.h"
#include "core/TableFile.h"
#include "disk/ScriptedHost.h"
#include "ftp/FileList.h"
#include "ftp/FtpBackupRun.h"
#include "ftp/FtpRunFixture.h"
#include "ftp/LocalFtpServer.h"
#include "support/TempDir.h"

namespace arkwell::ftp {
namespace {

using test::endingWith;
using test::entries;
using test::LocalFtpServer;
using test::q;
namespace fl = flk_column;

class FtpBackupRunTest : public test::FtpRunFixture {};

TEST_F(FtpBackupRunTest, AFullRunOfTwoJobsMakesOneSetPerJobWithAnArchivePerFileAndTheList) {
  LocalFtpServer server(root);
  setServer(0, QStringLiteral("NAS"), server.port());
  const QString a = file(QStringLiteral("docs/a.txt"), "alpha", t0);
  const QString b = file(QStringLiteral("docs/sub/b.txt"), QByteArray(300000, 'b'), t0);
  const QString p = file(QStringLiteral("pics/p.bin"), "pic", t0);
  file(QStringLiteral("docs/skip.tmp"), "masked out", t0);
  addJob(QStringLiteral("My Docs"), src + QStringLiteral("/docs"), QStringLiteral("*.txt"));
  addJob(QStringLiteral("Pics"), src + QStringLiteral("/pics"));

  run.runWithReport(true);

  EXPECT_TRUE(run.outcome().succeeded()) << run.outcome().problems().join(QLatin1Char('\n')).toStdString();
  const QString set = root + QStringLiteral("/base/My_Docs/F_20261210_10_00");
  const QStringList inSet = entries(set);
  const QString aName = endingWith(inSet, QStringLiteral("_src_docs_a_txt.KBF"));
  const QString bName = endingWith(inSet, QStringLiteral("_src_docs_sub_b_txt.KBF"));
  EXPECT_EQ(inSet.size(), 3);
  EXPECT_TRUE(inSet.contains(QStringLiteral("My_Docs.FLK")));
  const QStringList pics = entries(root + QStringLiteral("/base/Pics/F_20261210_10_00"));
  EXPECT_EQ(pics.size(), 2);
  EXPECT_TRUE(pics.contains(QStringLiteral("Pics.FLK")));
  EXPECT_EQ(restored(root + QStringLiteral("/base/Pics/F_20261210_10_00/") +
                         endingWith(pics, QStringLiteral("_src_pics_p_bin.KBF")),
                     p),
            QByteArray("pic"));
  EXPECT_EQ(restored(set + QLatin1Char('/') + aName, a), QByteArray("alpha"));
  EXPECT_EQ(restored(set + QLatin1Char('/') + bName, b), QByteArray(300000, 'b'));

  // The set's list: this run's files with both times and their archives.
  const core::Table setList = core::loadTableFile(set + QStringLiteral("/My_Docs.FLK")).value();
  ASSERT_EQ(setList.rowCount(), 3);
  EXPECT_EQ(setList.row(0), (QStringList{"Active", "FQFN", "Size", "Last", "Now", "BackupFileName"}));
  EXPECT_EQ(setList.row(1), (QStringList{"Y", b, "300000", "", "2026-12-01 09:00", bName}));  // sub-folders first
  EXPECT_EQ(setList.row(2), (QStringList{"Y", a, "5", "", "2026-12-01 09:00", aName}));
  // The local list moved forward.
  const core::Table local = localList(QStringLiteral("My Docs"));
  EXPECT_EQ(local.row(2), (QStringList{"Y", a, "5", "2026-12-01 09:00", "", aName}));

  EXPECT_EQ(data.ftpJobs.cell(1, core::ftp_column::Last), QStringLiteral("10-12-2026 10:00"));
  EXPECT_EQ(data.ftpJobs.cell(2, core::ftp_column::Last), QStringLiteral("10-12-2026 10:00"));
  const QStringList report = host.lastReport();
  EXPECT_TRUE(report.contains(QStringLiteral("FTP backup to NAS")));
  EXPECT_TRUE(report.contains(QStringLiteral("Backup finished, 3 files, ca. 0.3 MB.")))
      << report.join('\n').toStdString();
  EXPECT_TRUE(entries(core::TFenP.TempFolder).isEmpty());
  EXPECT_FALSE(client.connected());
  EXPECT_FALSE(host.busy.value(core::RunKind::FtpRun));
}

TEST_F(FtpBackupRunTest, AnIncrementalRunSendsOnlyWhatChangedSinceTheLastRun) {
  LocalFtpServer server(root);
  setServer(0, QStringLiteral("NAS"), server.port());
  const QString same = file(QStringLiteral("same.txt"), "same", t0);
  const QString changed = file(QStringLiteral("changed.txt"), "v1", t0);
  const QString sameMinute = file(QStringLiteral("minute.txt"), "m1", t0);
  const QString gone = file(QStringLiteral("gone.txt"), "gone", t0);
  addJob(QStringLiteral("Job"), src);
  run.runWithReport(true);
  ASSERT_TRUE(run.outcome().succeeded());

  file(QStringLiteral("changed.txt"), "v2", t0.addSecs(120));
  file(QStringLiteral("minute.txt"), "m2", t0.addSecs(30));  // same minute as before: not taken
  QFile::remove(gone);
  core::setFixedDateTime(QDateTime(QDate(2026, 12, 10), QTime(10, 5)));
  run.runWithReport(false);

  ASSERT_TRUE(run.outcome().succeeded()) << run.outcome().problems().join(QLatin1Char('\n')).toStdString();
  const QStringList inSet = entries(root + QStringLiteral("/base/Job/I_20261210_10_05"));
  EXPECT_EQ(inSet.size(), 2);
  EXPECT_TRUE(inSet.contains(QStringLiteral("Job.FLK")));
  EXPECT_NE(endingWith(inSet, QStringLiteral("_src_changed_txt.KBF")).left(1), QStringLiteral("<"));
  QStringList paths;
  const core::Table local = localList(QStringLiteral("Job"));
  for (int r = 1; r < local.rowCount(); ++r) paths << local.cell(r, fl::FQFN);
  EXPECT_EQ(paths, (QStringList{changed, sameMinute, same}));  // the vanished file lost its row
  EXPECT_TRUE(host.lastReport().contains(QStringLiteral("Backup finished, 1 files, ca. 0.0 MB.")));
}

TEST_F(FtpBackupRunTest, TheFirstUsableServerThatWorksIsUsed) {
  LocalFtpServer good(root);
  int closedPort = 0;
  {
    QDir().mkpath(q(dir / "other/base"));
    LocalFtpServer gone(q(dir / "other"));
    closedPort = gone.port();
  }
  setServer(0, QStringLiteral("not usable"), good.port(), QStringLiteral("base"), false);
  setServer(1, QStringLiteral("no port"), 0);
  setServer(2, QStringLiteral("unreachable"), closedPort);
  setServer(3, QStringLiteral("no base folder"), good.port(), QStringLiteral("missing"));
  setServer(4, QStringLiteral("good"), good.port());
  file(QStringLiteral("a.txt"), "a", t0);
  addJob(QStringLiteral("Job"), src);

  run.runWithReport(true);

  EXPECT_TRUE(run.outcome().succeeded());
  const QStringList report = host.lastReport();
  EXPECT_TRUE(report.contains(QStringLiteral("FTP backup to good")));
  for (const char* skipped : {"no port", "unreachable", "no base folder"}) {
    EXPECT_EQ(
        report
            .filter(QRegularExpression(QStringLiteral("^FTP server not usable: FTP server ") + QLatin1String(skipped)))
            .size(),
        1)
        << skipped;
  }
  EXPECT_TRUE(report.filter(QStringLiteral("not usable: FTP server not usable")).isEmpty());
  EXPECT_EQ(entries(root + QStringLiteral("/base/Job")), QStringList{QStringLiteral("F_20261210_10_00")});

  // None usable: the run fails, the list does not move on, the job's last run is set.
  for (auto& s : data.settings.ftpServers) s.canBeUsed = false;
  core::setFixedDateTime(QDateTime(QDate(2026, 12, 10), QTime(11, 0)));
  file(QStringLiteral("a.txt"), "a2", t0.addSecs(3600));
  run.runWithReport(false);
  EXPECT_EQ(run.outcome().flags, kCannotConnect);
  EXPECT_TRUE(host.lastReport().contains(QStringLiteral("Error: Cannot connect to any FTP-server ")));
  EXPECT_TRUE(host.lastReport().contains(QStringLiteral("FTP backup failed")));
  EXPECT_FALSE(host.lastReport().contains(QStringLiteral("Aborted")));
  EXPECT_EQ(localList(QStringLiteral("Job")).cell(1, fl::Last), QStringLiteral("2026-12-01 09:00"));
  EXPECT_EQ(data.ftpJobs.cell(1, core::ftp_column::Last), QStringLiteral("10-12-2026 11:00"));
}

TEST_F(FtpBackupRunTest, UploadsGiveUpAfterFiveFailedAttemptsInARow) {
  struct Case {
    const char* fault;
    int expectedStors;
    bool succeeds;
  };
  const Case cases[] = {{"full", 5, false}, {"stor-fail:4", 4 + 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    QDir(root).removeRecursively();
    QDir().mkpath(root + QStringLiteral("/base"));
    QFile::remove(core::TFenP.DataFolder + QStringLiteral("/Job.FLK"));
    data.ftpJobs = core::ftpTableLayout().designTable();
    LocalFtpServer server(root, {QString::fromLatin1(c.fault)});
    setServer(0, QStringLiteral("NAS"), server.port());
    file(QStringLiteral("a.txt"), "a", t0);
    addJob(QStringLiteral("Job"), src);
    run.runWithReport(true);
    const QStringList stors = server.commands().filter(QRegularExpression(QStringLiteral("^STOR ")));
    EXPECT_EQ(stors.size(), c.expectedStors);
    EXPECT_EQ(run.outcome().succeeded(), c.succeeds);
    if (!c.succeeds) {
      EXPECT_EQ(run.outcome().flags, kCannotSend);
      EXPECT_TRUE(host.lastReport().contains(QStringLiteral("Error: Cannot send files ")));
      EXPECT_EQ(host.lastReport().filter(QStringLiteral("Upload attempt")).size(), 5);
      EXPECT_EQ(localList(QStringLiteral("Job")).cell(1, fl::Last), QString());  // offered again next time
    }
  }
}

TEST_F(FtpBackupRunTest, NamesThatClashStillReachTheSetApart) {
  LocalFtpServer server(root);
  setServer(0, QStringLiteral("NAS"), server.port());
  const QString blank = file(QStringLiteral("a b.txt"), "blank", t0);
  const QString under = file(QStringLiteral("a_b.txt"), "underscore", t0);
  // "a.txt" must not take the row of "a.txt_old/x".
  const QString old = file(QStringLiteral("a.txt_old/x"), "old", t0);
  const QString plain = file(QStringLiteral("a.txt"), "plain", t0);
  addJob(QStringLiteral("My Job"), src);
  addJob(QStringLiteral("My_Job"), src);

  run.runWithReport(true);

  const QString set = root + QStringLiteral("/base/My_Job/F_20261210_10_00/");
  const core::Table list = core::loadTableFile(set + QStringLiteral("My_Job.FLK")).value();
  QMap<QString, QString> archives;
  for (int r = 1; r < list.rowCount(); ++r) archives[list.cell(r, fl::FQFN)] = list.cell(r, fl::BackupFileName);
  EXPECT_EQ(archives.keys(), (QStringList{blank, plain, old, under}));
  EXPECT_NE(archives[blank], archives[under]);
  EXPECT_EQ(restored(set + archives[blank], blank), QByteArray("blank"));
  EXPECT_EQ(restored(set + archives[under], under), QByteArray("underscore"));
  EXPECT_EQ(restored(set + archives[old], old), QByteArray("old"));
  // The second job would share the first one's folder and list: refused, named.
  EXPECT_FALSE(run.outcome().succeeded());
  EXPECT_EQ(host.lastReport().filter(QStringLiteral("FTP job \"My_Job\" left out")).size(), 1);
  EXPECT_EQ(data.ftpJobs.cell(2, core::ftp_column::Last), QStringLiteral("-"));
}

TEST_F(FtpBackupRunTest, AFileThatCouldNotBeReadIsNotRecordedAsBackedUp) {
  LocalFtpServer server(root);
  setServer(0, QStringLiteral("NAS"), server.port());
  const QString a = file(QStringLiteral("a.txt"), "a", t0);
  const QString b = file(QStringLiteral("b.txt"), "b", t0);
  addJob(QStringLiteral("Job"), src);
  // b goes away while a is being compressed.
  host.onPump = [&] { QFile::remove(b); };
  run.runWithReport(true);
  host.onPump = nullptr;
  ASSERT_TRUE(run.outcome().succeeded()) << host.lastReport().join('\n').toStdString();
  const QStringList inSet = entries(root + QStringLiteral("/base/Job/F_20261210_10_00"));
  EXPECT_EQ(inSet.size(), 2);  // a's archive and the list
  EXPECT_NE(endingWith(inSet, QStringLiteral("_src_a_txt.KBF")).left(1), QStringLiteral("<"));
  const core::Table setList = core::loadTableFile(root + QStringLiteral("/base/Job/F_20261210_10_00/Job.FLK")).value();
  EXPECT_EQ(setList.cell(2, fl::FQFN), b);
  EXPECT_EQ(setList.cell(2, fl::Active), QStringLiteral("N"));
  EXPECT_EQ(localList(QStringLiteral("Job")).cell(2, fl::Last), QString());  // taken again when it is back
  EXPECT_EQ(localList(QStringLiteral("Job")).cell(1, fl::Last), QStringLiteral("2026-12-01 09:00"));
}

TEST_F(FtpBackupRunTest, AbortEndsTheRunAsAbortedAndOffersTheFilesAgain) {
  LocalFtpServer server(root);
  setServer(0, QStringLiteral("NAS"), server.port());
  file(QStringLiteral("a.txt"), "a", t0);
  file(QStringLiteral("b.txt"), "b", t0);
  addJob(QStringLiteral("Job"), src);
  host.onPump = [&] { run.abort(); };
  run.runWithReport(true);
  host.onPump = nullptr;
  EXPECT_TRUE(run.outcome().aborted);
  EXPECT_FALSE(run.outcome().succeeded());
  const QStringList report = host.lastReport();
  EXPECT_TRUE(report.contains(QStringLiteral("Aborted")));
  EXPECT_FALSE(report.contains(QStringLiteral("FTP backup failed")));
  EXPECT_FALSE(QDir(root + QStringLiteral("/base/Job")).exists());
  EXPECT_EQ(localList(QStringLiteral("Job")).rowCount(), 2);  // the list as the full run reset it
  EXPECT_EQ(host.locks, host.releases);
  EXPECT_FALSE(host.busy.value(core::RunKind::FtpRun));
  EXPECT_FALSE(client.connected());
}

TEST_F(FtpBackupRunTest, ASecondRunOfTheSameMinuteNeverSendsIntoTheFirstOnesSet) {
  LocalFtpServer server(root);
  setServer(0, QStringLiteral("NAS"), server.port());
  file(QStringLiteral("a.txt"), "a", t0);
  addJob(QStringLiteral("Job"), src);
  run.runWithReport(false);
  ASSERT_TRUE(run.outcome().succeeded());
  const QByteArray firstList = test::readFile((dir / "server/base/Job/I_20261210_10_00/Job.FLK")).c_str();
  file(QStringLiteral("b.txt"), "b", t0);
  run.runWithReport(false);  // the same minute
  EXPECT_FALSE(run.outcome().succeeded());
  EXPECT_EQ(
      host.lastReport().filter(QStringLiteral("FTP job \"Job\" not sent: the set I_20261210_10_00 on NAS")).size(), 1);
  EXPECT_EQ(QByteArray(test::readFile(dir / "server/base/Job/I_20261210_10_00/Job.FLK").c_str()), firstList);
  // b is not recorded, so the next run takes it.
  const core::Table local = localList(QStringLiteral("Job"));
  ASSERT_EQ(local.rowCount(), 2);
  EXPECT_EQ(local.cell(1, fl::FQFN), src + QStringLiteral("/a.txt"));
}

TEST_F(FtpBackupRunTest, RetentionAfterEachJobKeepsTheNewestSets) {
  LocalFtpServer server(root);
  setServer(0, QStringLiteral("NAS"), server.port());
  data.settings.ftpMaxDays = 0;
  data.settings.ftpMinKeep = 1;
  // Old sets: two complete, one newer without its list, and a foreign folder.
  for (const char* set : {"F_20261101_10_00", "F_20261102_10_00", "F_20261103_10_00"}) {
    QDir().mkpath(root + QStringLiteral("/base/Job/") + QLatin1String(set));
    QFile f(root + QStringLiteral("/base/Job/") + QLatin1String(set) + QStringLiteral("/x.KBF"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  for (const char* set : {"F_20261101_10_00", "F_20261102_10_00"}) {
    QFile f(root + QStringLiteral("/base/Job/") + QLatin1String(set) + QStringLiteral("/Job.FLK"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QDir().mkpath(root + QStringLiteral("/base/Job/Fotos"));
  file(QStringLiteral("a.txt"), "a", t0);
  addJob(QStringLiteral("Job"), src);

  run.runWithReport(true);

  ASSERT_TRUE(run.outcome().succeeded()) << host.lastReport().join('\n').toStdString();
  EXPECT_EQ(
      entries(root + QStringLiteral("/base/Job")),
      (QStringList{QStringLiteral("F_20261102_10_00"), QStringLiteral("F_20261210_10_00"), QStringLiteral("Fotos")}));
}

}  // namespace
}  // namespace arkwell::ftp
