// FTP backup runs against a real local server: the set layout, the file
// list, the report, incremental runs, the choice of server, the upload
// attempts and the mends for names that clash.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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
#include "disk/DiskBackupRun.h"
#include "disk/ScriptedHost.h"
#include "ftp/FileList.h"
#include "ftp/FileStamps.h"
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

// The fixture supplies the server folder, source folder, run, host, job data and helpers used
// below; the set names show that its runs happen at 10:00 on 2026-12-10.
class FtpBackupRunTest : public test::FtpRunFixture {};

TEST_F(FtpBackupRunTest, AFullRunOfTwoJobsMakesOneSetPerJobWithAnArchivePerFileAndTheList) {
  LocalFtpServer server(root);
  setServer(0, QStringLiteral("NAS"), server.port());
  const QString a = file(QStringLiteral("docs/a.txt"), "alpha", t0);
  const QString b = file(QStringLiteral("docs/sub/b.txt"), QByteArray(300000, 'b'), t0);
  const QString p = file(QStringLiteral("pics/p.bin"), "pic", t0);
  file(QStringLiteral("docs/skip.tmp"), "masked out", t0);
  // The docs job's "*.txt" mask keeps skip.tmp out of its set.
  addJob(QStringLiteral("My Docs"), src + QStringLiteral("/docs"), QStringLiteral("*.txt"));
  addJob(QStringLiteral("Pics"), src + QStringLiteral("/pics"));

  // The permissive 022 umask is set around the run, so the 0600 checked below comes from the run
  // itself and not from the process mask.
  const mode_t previousMask = ::umask(022);
  run.runWithReport(true);
  ::umask(previousMask);

  EXPECT_TRUE(run.outcome().succeeded()) << run.outcome().problems().join(QLatin1Char('\n')).toStdString();
  // What the run keeps here names the user's files: the owner's only.
  for (const QString& kept : {QStringLiteral("My_Docs.FLK"), QStringLiteral("My_Docs.FLK.stamps")}) {
    struct stat status {};
    ASSERT_EQ(::stat((core::TFenP.DataFolder + QLatin1Char('/') + kept).toLocal8Bit().constData(), &status), 0)
        << kept.toStdString();
    EXPECT_EQ(status.st_mode & 07777, 0600u) << kept.toStdString();
  }
  // A full set's folder is F_ plus the run's date and minute, below base/ and the job name with
  // its blank turned into an underscore.
  const QString set = root + QStringLiteral("/base/My_Docs/F_20261210_10_00");
  const QStringList inSet = entries(set);
  const QString aName = endingWith(inSet, QStringLiteral("_src_docs_a_txt.KBF"));
  const QString bName = endingWith(inSet, QStringLiteral("_src_docs_sub_b_txt.KBF"));
  // Three entries: the archives of a and b, and the set's list.
  EXPECT_EQ(inSet.size(), 3);
  EXPECT_TRUE(inSet.contains(QStringLiteral("My_Docs.FLK")));
  const QStringList pics = entries(root + QStringLiteral("/base/Pics/F_20261210_10_00"));
  EXPECT_EQ(pics.size(), 2);
  EXPECT_TRUE(pics.contains(QStringLiteral("Pics.FLK")));
  // restored() reads the named archive back for the given file and returns its content.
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
  // In the set's list Last is empty and Now holds the file's minute; in the local list afterwards
  // Now's minute has moved to Last and Now is empty.
  EXPECT_EQ(setList.row(1), (QStringList{"Y", b, "300000", "", "2026-12-01 09:00", bName}));  // sub-folders first
  EXPECT_EQ(setList.row(2), (QStringList{"Y", a, "5", "", "2026-12-01 09:00", aName}));
  // The local list moved forward.
  const core::Table local = localList(QStringLiteral("My Docs"));
  EXPECT_EQ(local.row(2), (QStringList{"Y", a, "5", "2026-12-01 09:00", "", aName}));

  // The job table's Last column uses a day-month-year form, unlike the file list's minutes.
  EXPECT_EQ(data.ftpJobs.cell(1, core::ftp_column::Last), QStringLiteral("10-12-2026 10:00"));
  EXPECT_EQ(data.ftpJobs.cell(2, core::ftp_column::Last), QStringLiteral("10-12-2026 10:00"));
  const QStringList report = host.lastReport();
  EXPECT_TRUE(report.contains(QStringLiteral("FTP backup to NAS")));
  // 300000 + 5 + 3 bytes over three files is reported as about 0.3 MB.
  EXPECT_TRUE(report.contains(QStringLiteral("Backup finished, 3 files, ca. 0.3 MB.")))
      << report.join('\n').toStdString();
  // After the run the temp folder is empty, the client is disconnected, and the FTP busy flag is
  // cleared.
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

  // changed.txt gets other content and a time two minutes later; minute.txt stays in the same
  // minute, which only the stamps can tell apart.
  file(QStringLiteral("changed.txt"), "v2", t0.addSecs(120));
  file(QStringLiteral("minute.txt"), "m2", t0.addSecs(30));  // the same minute as before: taken all the same
  QFile::remove(gone);
  core::setFixedDateTime(QDateTime(QDate(2026, 12, 10), QTime(10, 5)));
  run.runWithReport(false);

  ASSERT_TRUE(run.outcome().succeeded()) << run.outcome().problems().join(QLatin1Char('\n')).toStdString();
  // An incremental set is named I_ plus the new run's minute, 10:05.
  const QStringList inSet = entries(root + QStringLiteral("/base/Job/I_20261210_10_05"));
  EXPECT_EQ(inSet.size(), 3);
  EXPECT_TRUE(inSet.contains(QStringLiteral("Job.FLK")));
  // Comparing the first character with "<" is how these tests check that a matching archive name
  // was found in the set.
  EXPECT_NE(endingWith(inSet, QStringLiteral("_src_changed_txt.KBF")).left(1), QStringLiteral("<"));
  EXPECT_NE(endingWith(inSet, QStringLiteral("_src_minute_txt.KBF")).left(1), QStringLiteral("<"));
  QStringList paths;
  const core::Table local = localList(QStringLiteral("Job"));
  for (int r = 1; r < local.rowCount(); ++r) paths << local.cell(r, fl::FQFN);
  // The rows are in path order, and gone.txt no longer has one.
  EXPECT_EQ(paths, (QStringList{changed, sameMinute, same}));  // the vanished file lost its row
  EXPECT_TRUE(host.lastReport().contains(QStringLiteral("Backup finished, 2 files, ca. 0.0 MB.")));
  // The list kept its columns and minutes; the full times are beside it.
  EXPECT_EQ(local.row(0), (QStringList{"Active", "FQFN", "Size", "Last", "Now", "BackupFileName"}));
  // Row 2 is minute.txt: its Last cell keeps the minute 09:00 although the file is now 30 s later,
  // while its stamp holds nanoseconds since the epoch and the size 2 of "m2".
  EXPECT_EQ(local.cell(2, fl::Last), QStringLiteral("2026-12-01 09:00"));
  const FileStamps stamps = FileStamps::load(core::TFenP.DataFolder + QStringLiteral("/Job.FLK.stamps")).value();
  EXPECT_EQ(stamps.size(), 3);
  EXPECT_EQ(stamps.find(sameMinute), (FileStamp{t0.addSecs(30).toMSecsSinceEpoch() * 1000000, 2}));
}

// A change the minute cannot tell, in either kind of incremental run: a file
// saved again in the same minute (or second) as the backup that read it, or
// after the clock went back. Each is taken; an unchanged file is not.
TEST_F(FtpBackupRunTest, IncrementalRunsTakeEveryChangeTheMinuteCannotTell) {
  LocalFtpServer server(root);
  setServer(0, QStringLiteral("NAS"), server.port());
  {
    // Without them the disk run takes every file, and this tells nothing.
    const QString probe = src + QStringLiteral("/probe");
    QFile(probe).open(QIODevice::WriteOnly);
    // The disk run needs extended attributes (see the comment above); the test fails here if the
    // folder's file system does not support them.
    ASSERT_EQ(::setxattr(QFile::encodeName(probe).constData(), "user.arkwell.probe", "1", 1, 0), 0)
        << "no extended attributes in " << dir.path();
    QFile::remove(probe);
  }
  struct Case {
    const char* change;
    qint64 laterMs;             // the new modification time, after the one backed up
    bool wholeSeconds = false;  // a file system that keeps whole seconds: the time stays
  };
  // laterMs is added to the read time: 30 s and 0.5 s stay in the same minute or second, minus an
  // hour goes back, and 0 with wholeSeconds gives the very same second.
  const Case changes[] = {
      {"saved again in the same minute", 30000},
      {"saved again in the same second", 500},
      {"saved after the clock went back an hour", -3600000},
      {"saved again in the second after the backup read it, whole seconds kept", 0, true},
  };
  // minute numbers the cases and is used as the job index, so each of the eight cases has its own
  // job, folders and run minutes.
  int minute = 0;
  for (const bool ftpRun : {true, false}) {
    for (const Case& c : changes) {
      SCOPED_TRACE(std::string(ftpRun ? "FTP: " : "disk: ") + c.change);
      const QString job = QStringLiteral("Job%1").arg(minute);
      const QString folder = src + QLatin1Char('/') + job;
      const QString changed = folder + QStringLiteral("/changed.txt");
      const QString same = folder + QStringLiteral("/same.txt");
      // A whole second of now as the time of a file system that keeps no
      // fraction (the next one, so the backup surely reads it within the
      // second after); otherwise 09:00:10.250 on an earlier day.
      const QDateTime read =
          c.wholeSeconds ? QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + 1) : t0.addMSecs(10250);
      for (const QString& path : {changed, same}) {
        QDir().mkpath(folder);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("v1");
        f.close();
        // same.txt always gets 09:00:10.250 on the earlier day; only changed.txt uses read.
        test::setTimeMs(path, path == changed ? read : t0.addMSecs(10250));
      }
      // Runs at 10:00 and 10:03, 10:06 and 10:09, ...
      const QDateTime fullAt(QDate(2026, 12, 10), QTime(10, 6 * minute));
      const QDateTime incrementalAt(QDate(2026, 12, 10), QTime(10, 6 * minute + 3));
      const QString incrementalName = QStringLiteral("I_20261210_10_%1").arg(6 * minute + 3, 2, 10, QLatin1Char('0'));
      const QString diskIncrementalName =
          QStringLiteral("20261210-10%1.KBI").arg(6 * minute + 3, 2, 10, QLatin1Char('0'));
      ++minute;
      // Both job tables are reset, so each run backs up this case's job alone.
      data.ftpJobs = core::ftpTableLayout().designTable();
      data.diskJobs = core::Table({core::diskTableLayout().designTitles});
      const QString destination = q(dir / "dest/") + job;
      if (ftpRun) {
        addJob(job, folder);
      } else {
        data.diskJobs.appendRow({"Y", job, folder, "*.*", "Y", destination, "-"});
      }
      const auto backUp = [&](bool full) {
        if (ftpRun) {
          run.runWithReport(full);
          EXPECT_TRUE(run.outcome().succeeded()) << host.lastReport().join('\n').toStdString();
        } else {
          // A new disk run is built for each backup, on the same host, data, engine and control.
          disk::DiskBackupRun diskRun(host, data, engine, control);
          diskRun.runWithReport(full);
          EXPECT_TRUE(diskRun.outcome().problems().isEmpty()) << host.lastReport().join('\n').toStdString();
        }
      };
      core::setFixedDateTime(fullAt);
      backUp(true);

      // The same size, other bytes, a time the minute (or the second) cannot tell apart.
      QFile f(changed);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("v2");
      f.close();
      // Same size, other bytes, and a time that the minute or second cannot tell apart from the
      // one already backed up.
      test::setTimeMs(changed, read.addMSecs(c.laterMs));
      core::setFixedDateTime(incrementalAt);
      backUp(false);

      // What the incremental run stored, restored.
      const QString out = q(dir / "out/") + job;
      QStringList archives;
      if (ftpRun) {
        const QString set =
            root + QStringLiteral("/base/") + job + QLatin1Char('/') + incrementalName + QLatin1Char('/');
        for (const QString& name : entries(set)) {
          if (name.endsWith(QStringLiteral(".KBF"))) archives << set + name;
        }
      } else {
        // The disk run writes a single archive, named after the incremental run's date and time.
        archives << destination + QLatin1Char('/') + diskIncrementalName;
      }
      EXPECT_FALSE(archives.isEmpty());
      for (const QString& archive : archives) {
        archive::TBackupFile reader;
        // Restoring with full paths puts each file at out + its original absolute path, which is
        // where back and same are looked for.
        reader.RestoreFullPath = true;
        EXPECT_TRUE(reader.Restore(archive.toStdString(), out.toStdString())) << archive.toStdString();
      }
      QFile back(out + changed);
      // A placeholder content stands in for a file that was not stored, so the failure message
      // shows the reason.
      EXPECT_EQ(back.open(QIODevice::ReadOnly) ? back.readAll() : QByteArray("<not stored>"), QByteArray("v2"));
      EXPECT_FALSE(QFileInfo::exists(out + same)) << "an unchanged file is not taken";
    }
  }
}

// A list an older program wrote has no stamps beside it: its minutes decide,
// any difference counting, once; from then on the stamps do.
TEST_F(FtpBackupRunTest, AListWithoutStampsIsJudgedByItsMinutesOnce) {
  LocalFtpServer server(root);
  setServer(0, QStringLiteral("NAS"), server.port());
  const QString minute = file(QStringLiteral("minute.txt"), "m1", t0.addSecs(10));
  const QString back = file(QStringLiteral("back.txt"), "b1", t0);
  addJob(QStringLiteral("Job"), src);
  run.runWithReport(true);
  ASSERT_TRUE(run.outcome().succeeded());
  const QString stamps = core::TFenP.DataFolder + QStringLiteral("/Job.FLK.stamps");
  // Removing the stamps leaves only the list's minutes to judge the next run.
  ASSERT_TRUE(QFile::remove(stamps));

  // minute.txt stays in the 09:00 minute, while back.txt goes back an hour into another minute.
  file(QStringLiteral("minute.txt"), "m2", t0.addSecs(40));
  file(QStringLiteral("back.txt"), "b2", t0.addSecs(-3600));
  core::setFixedDateTime(QDateTime(QDate(2026, 12, 10), QTime(10, 5)));
  run.runWithReport(false);
  ASSERT_TRUE(run.outcome().succeeded());
  QStringList inSet = entries(root + QStringLiteral("/base/Job/I_20261210_10_05"));
  // Only back.txt's archive and the list: with no stamps, the same minute counts as unchanged,
  // this one time.
  EXPECT_EQ(inSet.size(), 2) << "the minute went back: taken; the same minute: not, this once";
  EXPECT_NE(endingWith(inSet, QStringLiteral("_src_back_txt.KBF")).left(1), QStringLiteral("<"));
  // The incremental run writes stamps again, so from now on they decide.
  EXPECT_TRUE(QFileInfo::exists(stamps));

  // Still the same minute, but this time the stamps catch the change.
  file(QStringLiteral("minute.txt"), "m3", t0.addSecs(50));
  core::setFixedDateTime(QDateTime(QDate(2026, 12, 10), QTime(10, 10)));
  run.runWithReport(false);
  inSet = entries(root + QStringLiteral("/base/Job/I_20261210_10_10"));
  EXPECT_EQ(inSet.size(), 2);
  EXPECT_NE(endingWith(inSet, QStringLiteral("_src_minute_txt.KBF")).left(1), QStringLiteral("<"));
  (void)minute;
  (void)back;

  // A full run starts from nothing: no stamps of an earlier list stay.
  core::setFixedDateTime(QDateTime(QDate(2026, 12, 10), QTime(10, 15)));
  // While the full run is in progress the old stamps must already be gone; they are written again
  // only once it ends.
  host.onPump = [&] { EXPECT_FALSE(QFileInfo::exists(stamps)) << "while the full run goes on"; };
  run.runWithReport(true);
  host.onPump = nullptr;
  EXPECT_TRUE(QFileInfo::exists(stamps));
}

// The run's title (texts 269 and 270) and its error are the action label's,
// as the disk run's titles are; the mode label is reset.
TEST_F(FtpBackupRunTest, TheRunsTitleAndItsErrorAreShownAsTheAction) {
  // Keeps every setDetail() call in order, so the first and last Action values and every Mode
  // value can be checked.
  struct RecordingHost : test::ScriptedHost {
    QList<std::pair<core::DetailField, QString>> shown;
    void setDetail(core::DetailField field, const QString& value) override {
      shown.append({field, value});
      ScriptedHost::setDetail(field, value);
    }
    QStringList values(core::DetailField field) const {
      QStringList result;
      for (const auto& [f, v] : shown) {
        if (f == field) result << v;
      }
      return result;
    }
  };
  LocalFtpServer server(root);
  setServer(0, QStringLiteral("NAS"), server.port());
  file(QStringLiteral("a.txt"), "a", t0);
  addJob(QStringLiteral("Job"), src);
  for (const bool full : {true, false}) {
    RecordingHost recording;
    recording.commandLine = true;
    FtpBackupRun titled(recording, data, engine, client);
    // A no-op pause keeps the run from waiting.
    titled.pause = [](int) {};
    titled.runWithReport(full);
    // The clock moves a minute on, so the incremental run does not hit the full run's minute,
    // which would be refused as a clash with an existing set.
    core::setFixedDateTime(core::currentDateTime().addSecs(60));
    const QString title = QLatin1String(full ? "Full FTP backup" : "Incremental FTP backup");
    ASSERT_FALSE(recording.values(core::DetailField::Action).isEmpty());
    EXPECT_EQ(recording.values(core::DetailField::Action).first(), title);
    EXPECT_FALSE(recording.values(core::DetailField::Mode).contains(title));
    // Mode is set only once, to "-", and never to the title.
    EXPECT_EQ(recording.values(core::DetailField::Mode), QStringList{QStringLiteral("-")});
    EXPECT_EQ(recording.values(core::DetailField::Action).last(), QStringLiteral("Done."));
  }
  // With the only server unusable, the last Action is the connect error, including its trailing
  // blank.
  data.settings.ftpServers[0].canBeUsed = false;
  RecordingHost recording;
  recording.commandLine = true;
  FtpBackupRun failing(recording, data, engine, client);
  failing.pause = [](int) {};
  failing.runWithReport(true);
  EXPECT_EQ(recording.values(core::DetailField::Action).last(),
            QStringLiteral("Error: Cannot connect to any FTP-server "));
}

// More files than one job may hold: the job is left out and says why
// instead of making sets the restore page could not read.
TEST_F(FtpBackupRunTest, AJobWithMoreFilesThanTheLimitIsLeftOutAndSaysSo) {
  LocalFtpServer server(root);
  setServer(0, QStringLiteral("NAS"), server.port());
  for (int i = 0; i < 4; ++i) file(QStringLiteral("f%1.txt").arg(i), "x", t0);
  addJob(QStringLiteral("Job"), src);
  // Four files against a limit of 3 leaves the job out, with a single report line and no job
  // folder on the server.
  run.maxFiles = 3;
  run.runWithReport(true);
  EXPECT_FALSE(run.outcome().succeeded());
  EXPECT_EQ(host.lastReport()
                .filter(QStringLiteral("FTP job left out: it holds more files than one FTP job may hold; split it "
                                       "into several jobs (3): Job"))
                .size(),
            1)
      << host.lastReport().join('\n').toStdString();
  EXPECT_FALSE(QDir(root + QStringLiteral("/base/Job")).exists());

  // A limit equal to the file count is accepted.
  run.maxFiles = 4;
  run.runWithReport(true);
  EXPECT_TRUE(run.outcome().succeeded());
}

TEST_F(FtpBackupRunTest, TheFirstUsableServerThatWorksIsUsed) {
  LocalFtpServer good(root);
  int closedPort = 0;
  {
    QDir().mkpath(q(dir / "other/base"));
    // The server lives only inside this block, so its port is closed by the time the run tries it.
    LocalFtpServer gone(q(dir / "other"));
    closedPort = gone.port();
  }
  // Servers 1 to 3 each fail in a different way, and server 0 is marked unusable; only server 4
  // works.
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
  // A server marked unusable is passed over silently, with no "not usable" line in the report.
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
  // "full" fails every STOR, so five attempts are made and the run fails; "stor-fail:4" fails
  // four, after which the one archive and the list go through, 6 STORs in all.
  const Case cases[] = {{"full", 5, false}, {"stor-fail:4", 4 + 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // Each case starts from an empty server folder, no local list, and a fresh job table.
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
      // An empty Last cell means the file is offered again by the next run.
      EXPECT_EQ(localList(QStringLiteral("Job")).cell(1, fl::Last), QString());  // offered again next time
    }
  }
}

TEST_F(FtpBackupRunTest, NamesThatClashStillReachTheSetApart) {
  LocalFtpServer server(root);
  setServer(0, QStringLiteral("NAS"), server.port());
  // A blank and an underscore are the same once names are mended, so the two files must still get
  // different archives.
  const QString blank = file(QStringLiteral("a b.txt"), "blank", t0);
  const QString under = file(QStringLiteral("a_b.txt"), "underscore", t0);
  // "a.txt" must not take the row of "a.txt_old/x".
  const QString old = file(QStringLiteral("a.txt_old/x"), "old", t0);
  const QString plain = file(QStringLiteral("a.txt"), "plain", t0);
  addJob(QStringLiteral("My Job"), src);
  // The second job's name mends to the first one's folder and list name, My_Job.
  addJob(QStringLiteral("My_Job"), src);

  run.runWithReport(true);

  const QString set = root + QStringLiteral("/base/My_Job/F_20261210_10_00/");
  const core::Table list = core::loadTableFile(set + QStringLiteral("My_Job.FLK")).value();
  QMap<QString, QString> archives;
  for (int r = 1; r < list.rowCount(); ++r) archives[list.cell(r, fl::FQFN)] = list.cell(r, fl::BackupFileName);
  // QMap order is byte order: blank, then ".", then "_", which puts "a b.txt" before "a.txt"
  // before "a.txt_old/x" before "a_b.txt".
  EXPECT_EQ(archives.keys(), (QStringList{blank, plain, old, under}));
  EXPECT_NE(archives[blank], archives[under]);
  EXPECT_EQ(restored(set + archives[blank], blank), QByteArray("blank"));
  EXPECT_EQ(restored(set + archives[under], under), QByteArray("underscore"));
  EXPECT_EQ(restored(set + archives[old], old), QByteArray("old"));
  // The second job would share the first one's folder and list: refused, named.
  EXPECT_FALSE(run.outcome().succeeded());
  EXPECT_EQ(host.lastReport().filter(QStringLiteral("FTP job \"My_Job\" left out")).size(), 1);
  // The refused job's Last stays "-".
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
  // b keeps its row in the set's list but is marked inactive, and it has no archive there.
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
  // Aborts at the first pump.
  host.onPump = [&] { run.abort(); };
  run.runWithReport(true);
  host.onPump = nullptr;
  EXPECT_TRUE(run.outcome().aborted);
  EXPECT_FALSE(run.outcome().succeeded());
  const QStringList report = host.lastReport();
  EXPECT_TRUE(report.contains(QStringLiteral("Aborted")));
  EXPECT_FALSE(report.contains(QStringLiteral("FTP backup failed")));
  // An aborted full run leaves no job folder on the server, and it leaves the host unlocked, not
  // busy, and disconnected.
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
  // Both runs are incremental in the same minute, so the second one would need the first one's set
  // name.
  run.runWithReport(false);
  ASSERT_TRUE(run.outcome().succeeded());
  const QByteArray firstList = test::readFile((dir / "server/base/Job/I_20261210_10_00/Job.FLK")).c_str();
  file(QStringLiteral("b.txt"), "b", t0);
  run.runWithReport(false);  // the same minute
  EXPECT_FALSE(run.outcome().succeeded());
  EXPECT_EQ(
      host.lastReport().filter(QStringLiteral("FTP job \"Job\" not sent: the set I_20261210_10_00 on NAS")).size(), 1);
  // The first set's list stays byte for byte as it was.
  EXPECT_EQ(QByteArray(test::readFile(dir / "server/base/Job/I_20261210_10_00/Job.FLK").c_str()), firstList);
  // b is not recorded, so the next run takes it.
  const core::Table local = localList(QStringLiteral("Job"));
  ASSERT_EQ(local.rowCount(), 2);
  EXPECT_EQ(local.cell(1, fl::FQFN), src + QStringLiteral("/a.txt"));
}

TEST_F(FtpBackupRunTest, RetentionAfterEachJobKeepsTheNewestSets) {
  LocalFtpServer server(root);
  setServer(0, QStringLiteral("NAS"), server.port());
  // With no days kept and a minimum of 1, the old sets are pruned after the job.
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
  // The outcome: the 1101 set and the newer 1103 set without a list are removed, 1102 stays beside
  // the new set, and the foreign Fotos folder is left alone.
  EXPECT_EQ(
      entries(root + QStringLiteral("/base/Job")),
      (QStringList{QStringLiteral("F_20261102_10_00"), QStringLiteral("F_20261210_10_00"), QStringLiteral("Fotos")}));
}

}  // namespace
}  // namespace arkwell::ftp
