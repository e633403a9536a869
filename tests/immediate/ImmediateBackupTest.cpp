// The immediate backup's queue, runs, version list and retention on real
// folders, with the clock fixed where minutes and names matter.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <functional>

#include "archive/BackupFile.h"
#include "core/Clock.h"
#include "core/JobTableLayouts.h"
#include "core/TableFile.h"
#include "immediate/ImmediateFixture.h"
#include "support/SmallTmpfs.h"

namespace arkwell::immediate {
namespace {

namespace wc = core::waiting_column;

// Drives ImmediateBackup through the fixture's host, program data and engine on real folders.
// Notices are fed by hand through the DirMon1 callbacks or come from real monitors, and runs are
// started with DoImmediateBackup or IBTimerTimer. Results are read back from the waiting-files
// table, the target's filelist.lst and its .KBU archives. Where a time shows up in names or in
// retention, core::setFixedDateTime pins the clock. Several tests set host.onPump to act in the
// middle of a run, such as queuing a change or starting a nested run, so the run must pump events
// between files.
class ImmediateBackupTest : public test::ImmediateFixture {
 protected:
  void SetUp() override {
    // The base SetUp runs first so that watched, target and data exist before the single active
    // job on the watched folder, with sub-folders included, is added.
    ImmediateFixture::SetUp();
    data.immediateJobs.appendRow({"Y", "Docs", watched, "Y"});
    data.ignoreList = core::IgnoreList();
    // One ignore entry lets TheQueueFollowsTheNotices check that neither a file below skipme nor
    // the skipme folder itself is queued.
    data.ignoreList.setEntries({"/skipme/"});
  }

  QStringList queued() const {
    QStringList rows;
    // Row 0 is the header. Each entry reads "count path", for example "3 …/watched/a.txt" after
    // one creation and two modifications.
    for (int r = 1; r < data.waitingFiles.rowCount(); ++r) {
      rows << data.waitingFiles.cell(r, wc::Changes) + " " + data.waitingFiles.cell(r, wc::Path);
    }
    return rows;
  }
  // A missing or unreadable list becomes an empty table with rowCount() 0, so tests can assert on
  // the count without checking the optional.
  core::Table versions() const { return core::loadTableFile(target + "/filelist.lst").value_or(core::Table()); }
  // Lets the monitors' notices in until `done` holds (5 s at most).
  static bool waitFor(const std::function<bool()>& done) {
    // The loop pumps in 20 ms slices so that monitor notices reach the backup, and the final
    // done() gives the answer after a timeout too.
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
  }
  // Sets a file's modification time, to the second.
  static void setModified(const QString& path, const QDateTime& when) {
    // Access and modification times are both set to whole seconds. The overflow test depends on
    // this to place files exactly 1 s and 3 s before the last notice.
    const timespec times[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.toLocal8Bit().constData(), times, 0), 0) << path.toStdString();
  }
  // The paths the version list names.
  QStringList listedPaths() const {
    QStringList paths;
    const core::Table list = versions();
    for (int r = 1; r < list.rowCount(); ++r) paths << list.cell(r, 0);
    return paths;
  }
  // Every version archive in the target is named by the list.
  void expectEveryArchiveListed() const {
    QStringList listed;
    const core::Table list = versions();
    // Column 2 is the archive name. The directory listing is sorted by name, so sorting the listed
    // names makes the comparison fail both on an unlisted archive and on a listed one that is
    // missing.
    for (int r = 1; r < list.rowCount(); ++r) listed << list.cell(r, 2);
    QStringList archives = QDir(target).entryList({"*.KBU"}, QDir::Files, QDir::Name);
    listed.sort();
    EXPECT_EQ(archives, listed);
  }
  QByteArray restored(const QString& archive, const QString& original) {
    const QString into = QString::fromStdString(dir / "restored");
    // Clearing the folder first keeps a file left by an earlier restore from passing for this one.
    QDir(into).removeRecursively();
    archive::TBackupFile reader;
    // With full paths the file lands at into plus its absolute original path, which is why it is
    // opened as into + original.
    reader.RestoreFullPath = true;
    EXPECT_TRUE(reader.Restore((target + "/" + archive).toStdString(), into.toStdString())) << reader.ErrorMessage();
    QFile f(into + original);
    // This fallback never equals any expected content, so a failed restore shows up in the
    // comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<not restored>");
  }
};

TEST_F(ImmediateBackupTest, TheQueueFollowsTheNotices) {
  const QString w = watched + "/";
  file("a.txt_old", "old");
  file("a.txt", "a");
  backup.DirMon1Created(w, "a.txt_old");
  backup.DirMon1Created(w, "a.txt");  // its own row, never the longer path's
  backup.DirMon1Modified(w, "a.txt");
  backup.DirMon1Modified(w, "a.txt");
  // A creation counts as one change and each modification adds one, so a.txt reaches 3 while
  // a.txt_old stays at 1.
  EXPECT_EQ(queued(), (QStringList{"1 " + w + "a.txt_old", "3 " + w + "a.txt"}));

  // A deletion removes the row instead of adding to its count.
  backup.DirMon1Deleted(w, "a.txt");
  EXPECT_EQ(queued(), QStringList{"1 " + w + "a.txt_old"});

  // Created and gone before anything looked: nothing queued.
  backup.DirMon1Created(w, "gone.txt");
  EXPECT_EQ(queued().size(), 1);

  // A rename drops the old row and queues the new name.
  ASSERT_TRUE(QFile::rename(w + "a.txt_old", w + "b.txt"));
  backup.DirMon1Renamed(w, "a.txt_old", "b.txt");
  EXPECT_EQ(queued(), QStringList{"1 " + w + "b.txt"});

  // Ignored paths and folders are never queued; a damaged count starts again.
  file("skipme/x.txt", "x");
  backup.DirMon1Created(w, "skipme/x.txt");
  backup.DirMon1Created(w, "skipme");
  // The count is overwritten with text that is not a number. The next modification sets it to 1
  // instead of adding to it, and the skipme entries never appear.
  data.waitingFiles.setCell(1, wc::Changes, "many");
  backup.DirMon1Modified(w, "b.txt");
  EXPECT_EQ(queued(), QStringList{"1 " + w + "b.txt"});
}

TEST_F(ImmediateBackupTest, ARunStoresEachQueuedFileAsAVersionAndKeepsWhatFailed) {
  // Fixing the clock at 10:00:05 makes both the DateTime column and the archive name prefix
  // "2026-12-10__10_00_05".
  core::setFixedDateTime(QDateTime(QDate(2026, 12, 10), QTime(10, 0, 5)));
  const QString w = watched + "/";
  // "a b.txt" and "a_b.txt" both turn into "_watched_a_b_txt" in an archive name, so within the
  // same second the second one gets the "_2" suffix.
  const QString blank = file("a b.txt", "blank");
  const QString under = file("a_b.txt", "underscore");
  ASSERT_EQ(::mkfifo((w + "pipe").toLocal8Bit().constData(), 0600), 0);  // cannot be stored, also for root
  for (const char* name : {"a b.txt", "a_b.txt", "pipe"}) backup.DirMon1Created(w, name);
  // A change while the run stores files is kept for the next run.
  const QString late = file("late.txt", "late");
  bool told = false;
  // Only the first pump queues late.txt. The run must leave it for the next run, and the final
  // queue shows it behind the pipe with count 1.
  host.onPump = [&] {
    if (!told) {
      told = true;
      backup.DirMon1Modified(w, "late.txt");
    }
  };

  const ImmediateRunOutcome outcome = backup.DoImmediateBackup();
  host.onPump = nullptr;

  // Only the two text files are stored. The FIFO stays queued and is reported as one problem.
  EXPECT_EQ(outcome.stored, 2);
  const core::Table list = versions();
  ASSERT_EQ(list.rowCount(), 3);
  EXPECT_EQ(list.row(0), (QStringList{"Org.Name", "DateTime", "BackupName"}));
  EXPECT_EQ(list.cell(1, 0), blank);
  EXPECT_EQ(list.cell(1, 1), "2026-12-10__10_00_05");
  EXPECT_TRUE(list.cell(1, 2).startsWith("2026-12-10__10_00_05__")) << list.cell(1, 2).toStdString();
  EXPECT_TRUE(list.cell(1, 2).endsWith("_watched_a_b_txt.KBU"));
  EXPECT_TRUE(list.cell(2, 2).endsWith("_watched_a_b_txt_2.KBU")) << "the same name in the same second";
  EXPECT_EQ(restored(list.cell(1, 2), blank), QByteArray("blank"));
  EXPECT_EQ(restored(list.cell(2, 2), under), QByteArray("underscore"));
  EXPECT_EQ(queued(), (QStringList{"1 " + w + "pipe", "1 " + late}));
  EXPECT_EQ(outcome.problems.filter("Not stored, stays queued: " + w + "pipe").size(), 1);
  // The busy flag for the immediate run kind is cleared by the time the run returns.
  EXPECT_FALSE(host.busy.value(core::RunKind::ImmediateRun));
}

TEST_F(ImmediateBackupTest, VersionsAndTheirListAreTheOwnersOnly) {
  // A version of a link planted in a watched folder holds what it points at.
  const mode_t previousMask = ::umask(022);
  const QString secret = file("secret.txt", "only mine");
  backup.DirMon1Created(watched + "/", "secret.txt");
  const ImmediateRunOutcome outcome = backup.DoImmediateBackup();
  ::umask(previousMask);
  ASSERT_EQ(outcome.stored, 1);
  const core::Table list = versions();
  ASSERT_EQ(list.rowCount(), 2);
  EXPECT_EQ(list.cell(1, 0), secret);
  for (const QString& name : {list.cell(1, 2), QString("filelist.lst")}) {
    struct stat status {};
    ASSERT_EQ(::stat((target + "/" + name).toLocal8Bit().constData(), &status), 0) << name.toStdString();
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits, so any extra bit
    // fails the test too.
    EXPECT_EQ(status.st_mode & 07777, 0600u) << name.toStdString();
  }
}

TEST_F(ImmediateBackupTest, VersionsOlderThanTheRetentionGoWithTheirRows) {
  // With a retention of 10 minutes at 10:00:00, the cutoff is 09:50:00. The 09:49:59 row is older
  // and goes, the 09:50:00 row equals the cutoff and stays, and 09:55:00 stays, so one version is
  // removed.
  data.settings.immediateRemove = 10;
  core::saveTableFile(target + "/filelist.lst", core::Table({{"Org.Name", "DateTime", "BackupName"},
                                                             {"/x/old", "2026-12-10__09_49_59", "old.KBU"},
                                                             {"/x/edge", "2026-12-10__09_50_00", "edge.KBU"},
                                                             {"/x/new", "2026-12-10__09_55_00", "new.KBU"}}));
  // The archives are empty files; all the test checks is whether each one is still present.
  for (const char* name : {"old.KBU", "edge.KBU", "new.KBU"}) QFile(target + "/" + name).open(QIODevice::WriteOnly);
  core::setFixedDateTime(QDateTime(QDate(2026, 12, 10), QTime(10, 0, 0)));
  EXPECT_EQ(backup.DoImmediateBackup().removedVersions, 1);
  const core::Table list = versions();
  ASSERT_EQ(list.rowCount(), 3);
  EXPECT_EQ(list.cell(1, 0), "/x/edge");
  EXPECT_FALSE(QFile::exists(target + "/old.KBU"));
  EXPECT_TRUE(QFile::exists(target + "/edge.KBU"));
}

TEST_F(ImmediateBackupTest, AVersionListThatCannotBeReadIsNeverSavedOver) {
  ASSERT_TRUE(QDir().mkdir(target + "/filelist.lst"));  // exists, cannot be read as a file
  const QString path = file("a.txt", "a");
  backup.DirMon1Created(watched + "/", "a.txt");
  const ImmediateRunOutcome outcome = backup.DoImmediateBackup();
  // Nothing is stored and one problem is reported. The directory stays in place, a.txt stays
  // queued, and no archive is written that no list would name.
  EXPECT_EQ(outcome.stored, 0);
  EXPECT_EQ(outcome.problems.size(), 1);
  EXPECT_TRUE(QFileInfo(target + "/filelist.lst").isDir());
  EXPECT_EQ(queued(), QStringList{"1 " + path});
  EXPECT_EQ(QDir(target).entryList(QDir::Files).size(), 0);
}

TEST_F(ImmediateBackupTest, LostNoticesQueueWhatChangedMeanwhile) {
  const QString fresh = file("sub/fresh.txt", "f");
  const QString old = file("stale.txt", "s");
  // A modification time a day old puts stale.txt before the changes the scan picks up. Only
  // sub/fresh.txt is queued, which also shows that the scan goes into sub-folders.
  const time_t dayAgo = time(nullptr) - 86400;
  struct utimbuf times {
    dayAgo, dayAgo
  };
  ASSERT_EQ(utime(old.toLocal8Bit().constData(), &times), 0);
  backup.noticesLost(watched + "/", true);
  EXPECT_EQ(queued(), QStringList{"1 " + fresh});
}

TEST_F(ImmediateBackupTest, MonitorsFillTheQueueFromRealChanges) {
  // An empty problem list with one monitor means the single active job is being watched.
  ASSERT_TRUE(backup.CreateDirmonitors().isEmpty());
  ASSERT_EQ(backup.monitorCount(), 1);
  const QString path = file("sub/new.txt", "n");
  QDeadlineTimer deadline(5000);
  while (queued().isEmpty() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_FALSE(queued().isEmpty());
  EXPECT_TRUE(queued().first().endsWith(" " + path));
  backup.DestroyDirMonitors();

  // Without an existing target folder nothing is watched.
  data.settings.immediateTargetDir = target + "/missing";
  EXPECT_TRUE(backup.CreateDirmonitors().isEmpty());
  EXPECT_EQ(backup.monitorCount(), 0);
}

TEST_F(ImmediateBackupTest, TheTimerRunsAtExactlyTheIntervalAndNotAMinuteEarlier) {
  // IBTimerTimer is called once per minute tick. With every = 3, the first two ticks return no
  // value and the third returns an outcome that ran. The second round shows that the count starts
  // again after each run.
  data.settings.immediateEvery = 3;
  ASSERT_TRUE(backup.CreateDirmonitors().isEmpty());
  for (int round = 0; round < 2; ++round) {
    EXPECT_FALSE(backup.IBTimerTimer(false).has_value()) << "minute 1, round " << round;
    EXPECT_FALSE(backup.IBTimerTimer(false).has_value()) << "minute 2, round " << round;
    const auto outcome = backup.IBTimerTimer(false);
    ASSERT_TRUE(outcome.has_value()) << "minute 3, round " << round;
    EXPECT_TRUE(outcome->ran);
  }
}

// The monitor's last notice came ten minutes ago (the clock set back while
// it started); files were changed before it could see them.
TEST_F(ImmediateBackupTest, AnOverflowQueuesWhatChangedSinceTheLastNoticeWithTwoSecondsSlack) {
  const QDateTime now = QDateTime::currentDateTime();
  // lastNotice is 600 s before now. The five-minutes file at −300 s is newer than that,
  // one-second-before lies inside the 2 s slack, and three-seconds-before lies outside it.
  const QDateTime lastNotice = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() - 600);
  const QString fiveMinutes = file("five-minutes-ago.txt", "5");
  const QString inSlack = file("sub/one-second-before.txt", "1");
  const QString outOfSlack = file("three-seconds-before.txt", "3");
  setModified(fiveMinutes, now.addSecs(-300));
  setModified(inSlack, lastNotice.addSecs(-1));
  setModified(outOfSlack, lastNotice.addSecs(-3));
  // The fixed clock covers only CreateDirmonitors, so the monitor's start is taken to be
  // lastNotice.
  core::setFixedDateTime(lastNotice);
  ASSERT_TRUE(backup.CreateDirmonitors().isEmpty());
  core::setFixedDateTime({});
  DirectoryMonitor* monitor = backup.monitorOf(watched + "/");
  ASSERT_NE(monitor, nullptr);
  EXPECT_TRUE(queued().isEmpty());

  // The overflow notice is dispatched directly and the queue is read right after, with no event
  // pumping, so the catch-up scan must finish inside this call.
  monitor->DispatchNotices({{DirNotice::Overflow, {}, {}, "the system's queue of changes overflowed"}});
  QStringList rows = queued();
  rows.sort();
  EXPECT_EQ(rows, (QStringList{"1 " + fiveMinutes, "1 " + inSlack}));
}

TEST_F(ImmediateBackupTest, AWatchedFolderRemovedOrRenamedAndMadeAgainIsWatchedAgain) {
  const QString lost = host.textTable[400];
  const QString back = host.textTable[402];
  ASSERT_FALSE(lost.startsWith("//"));
  for (const bool renamed : {false, true}) {
    SCOPED_TRACE(renamed ? "renamed away" : "removed");
    // The host and data outlive each round, so the queue, the status panes and the reports are
    // reset before a new ImmediateBackup is built on them.
    data.waitingFiles = core::waitingFilesTableLayout().designTable();
    host.statusPanes = QStringList(4, QString());
    host.finishedReports.clear();
    QDir(watched).removeRecursively();
    QDir(target).removeRecursively();
    QDir().mkpath(watched);
    QDir().mkpath(target);
    file("one.txt", "one");
    ImmediateBackup backup{host, data, engine};
    ASSERT_TRUE(backup.CreateDirmonitors().isEmpty());
    ASSERT_EQ(backup.monitorCount(), 1);

    const QString away = watched + "-away";
    QDir(away).removeRecursively();
    // Whether the folder is deleted or renamed away, the monitor reports it. The status pane then
    // starts with the lost text and names the folder, and the monitor is dropped.
    ASSERT_TRUE(renamed ? QDir().rename(watched, away) : QDir(watched).removeRecursively());
    ASSERT_TRUE(waitFor([&] { return host.statusPanes[kImmediateStatusPane].startsWith(lost); }))
        << host.statusPanes[kImmediateStatusPane].toStdString();
    EXPECT_TRUE(host.statusPanes[kImmediateStatusPane].contains(watched + "/"));
    EXPECT_EQ(backup.monitorCount(), 0);

    ASSERT_TRUE(QDir().mkdir(watched));
    const QString two = file("new.txt", "two");
    QCoreApplication::processEvents();
    // The recreated folder is not watched yet, so nothing is queued until a timer tick.
    EXPECT_TRUE(queued().isEmpty());
    // This tick does not run a backup. It watches the folder again and queues new.txt through a
    // scan, and the status pane switches to the back text.
    EXPECT_FALSE(backup.IBTimerTimer(false).has_value());
    EXPECT_EQ(backup.monitorCount(), 1);
    EXPECT_EQ(queued(), QStringList{"1 " + two}) << "what changed while it was not watched";
    EXPECT_TRUE(host.statusPanes[kImmediateStatusPane].startsWith(back));

    const QString three = file("later.txt", "three");
    // This row comes from the new monitor's real notices, not from a scan.
    ASSERT_TRUE(waitFor([&] { return queued().size() == 2; })) << queued().join("; ").toStdString();
    EXPECT_TRUE(queued().last().endsWith(" " + three));

    const ImmediateRunOutcome outcome = backup.DoImmediateBackup();
    EXPECT_EQ(outcome.stored, 2) << outcome.problems.join("\n").toStdString();
    EXPECT_EQ(listedPaths().join("; ").toStdString(), QStringList({two, three}).join("; ").toStdString());
    // Told once: the status bar and the report of the run that followed.
    ASSERT_EQ(host.finishedReports.size(), 1u);
    EXPECT_EQ(host.lastReport().filter(lost).size(), 1) << host.lastReport().join("\n").toStdString();
    EXPECT_EQ(host.lastReport().filter(back).size(), 1);
    // The loss and the return are reported without any dialog being shown.
    EXPECT_TRUE(host.dialogService.texts(test::ScriptedDialogs::Kind::Show).isEmpty());
    backup.DestroyDirMonitors();
    QDir(away).removeRecursively();
  }
}

TEST_F(ImmediateBackupTest, AStartQueuesWhatChangedWhileNothingWatched) {
  const QString queueFile = QString::fromStdString(dir / "data/IBFiles.csv");
  const QString timesFile = QString::fromStdString(dir / "data/IBWatched.csv");
  QDir().mkpath(QString::fromStdString(dir / "data"));
  const QString later = QString::fromStdString(dir / "later");
  // This job's folder does not exist yet and it has no sub-folders, so only one monitor starts.
  data.immediateJobs.appendRow({"Y", "Later", later, "N"});
  const QString old = file("old.txt", "old");
  // old.txt changed an hour before the first program run, so the catch-up on the second start does
  // not take it.
  setModified(old, QDateTime::currentDateTime().addSecs(-3600));
  {
    // Each program run works on its own copy of the data. The only things that connect the two
    // runs are the state files.
    core::ProgramData first = data;
    immediate::ImmediateBackup running{host, first, engine};
    // The first run passes false and the second passes true. Only the second start queues
    // meanwhile.txt.
    EXPECT_TRUE(running.useStateFiles(queueFile, timesFile, false).isEmpty());
    EXPECT_TRUE(running.startWatching().isEmpty());
    EXPECT_EQ(running.monitorCount(), 1) << "the folder that is missing is not watched yet";
    running.DestroyDirMonitors();  // the program ends
  }
  ASSERT_TRUE(QFile::exists(timesFile));
  // This change is made after the first program run ended, when nothing was watching the folder.
  const QString meanwhile = file("sub/meanwhile.txt", "changed while the program was not running");
  QDir().mkpath(later);
  const QString laterFile = later + "/made.txt";
  test::writeFile(laterFile.toStdString(), "made while nothing watched");

  core::ProgramData second = data;
  immediate::ImmediateBackup started{host, second, engine};
  EXPECT_TRUE(started.useStateFiles(queueFile, timesFile, true).isEmpty());
  EXPECT_TRUE(started.startWatching().isEmpty());
  QStringList rows;
  for (int r = 1; r < second.waitingFiles.rowCount(); ++r) rows << second.waitingFiles.cell(r, wc::Path);
  EXPECT_EQ(rows, QStringList{meanwhile}) << "the folder never watched before has no time to catch up from";
  started.DestroyDirMonitors();
}

TEST_F(ImmediateBackupTest, TheQueueIsSavedSoonAfterItChangesAndRowsLeaveItOnlyWithASavedList) {
  const QString queueFile = QString::fromStdString(dir / "IBFiles.csv");
  backup.useStateFiles(queueFile, QString::fromStdString(dir / "IBWatched.csv"), false);
  ASSERT_TRUE(backup.CreateDirmonitors().isEmpty());
  const QString a = file("a.txt", "a");
  const auto savedPaths = [&] {
    QStringList paths;
    const core::Table saved = core::loadTableFile(queueFile).value_or(core::Table());
    for (int r = 1; r < saved.rowCount(); ++r) paths << saved.cell(r, wc::Path);
    return paths;
  };
  // The queue file is written shortly after a real notice, without any run taking place.
  ASSERT_TRUE(waitFor([&] { return savedPaths() == QStringList{a}; })) << savedPaths().join("; ").toStdString();

  // Queued just now, not saved yet: inside the run the queue is on disk
  // before the first file is taken, and its rows go from the file only
  // once the list names their versions.
  const QString b = file("b.txt", "b");
  backup.DirMon1Created(watched + "/", "b.txt");
  int pumps = 0;
  QStringList savedAtFirstStore;
  bool listedAtFirstStore = true;
  host.onPump = [&] {
    // The second pump is where the run has stored its first file. At that point the saved queue
    // holds both a and b, and no list exists yet.
    if (++pumps != 2) return;
    savedAtFirstStore = savedPaths();
    listedAtFirstStore = QFile::exists(target + "/filelist.lst");
  };
  EXPECT_EQ(backup.DoImmediateBackup().stored, 2);
  host.onPump = nullptr;
  EXPECT_EQ(savedAtFirstStore, (QStringList{a, b}));
  EXPECT_FALSE(listedAtFirstStore);
  EXPECT_EQ(listedPaths(), (QStringList{a, b}));
  // After the run both paths are listed, and only then is the saved queue emptied.
  EXPECT_TRUE(savedPaths().isEmpty());
  backup.DestroyDirMonitors();
}

TEST_F(ImmediateBackupTest, ArchivesThatNoListNamesAreListedWithTheirFileAndTime) {
  // A run killed after its archives were written, before its list was saved.
  core::setFixedDateTime(QDateTime(QDate(2026, 12, 10), QTime(10, 0, 5)));
  const QString a = file("a.txt", "a");
  backup.DirMon1Created(watched + "/", "a.txt");
  ASSERT_EQ(backup.DoImmediateBackup().stored, 1);
  const core::Table firstList = versions();
  ASSERT_EQ(firstList.rowCount(), 2);
  const QString archive = firstList.cell(1, 2);
  // mid(20) drops the 20-character time prefix, so this copy carries 10:00:07 with the same file
  // part as the original.
  ASSERT_TRUE(QFile::copy(target + "/" + archive, target + "/2026-12-10__10_00_07" + archive.mid(20)));
  // mid(20, size − 24) also drops ".KBU", so the copy can take the "_2.KBU" suffix under 10:00:09.
  ASSERT_TRUE(QFile::copy(target + "/" + archive,
                          target + "/2026-12-10__10_00_09" + archive.mid(20, archive.size() - 24) + "_2.KBU"));
  // Not by the naming rule, or not the file its name says: left alone.
  ASSERT_TRUE(QFile::copy(target + "/" + archive, target + "/copy.KBU"));
  ASSERT_TRUE(QFile::copy(target + "/" + archive, target + "/2026-12-10__10_00_11__other_txt.KBU"));
  // Removing the list means startWatching has to rebuild its rows from the archive names alone.
  QFile::remove(target + "/filelist.lst");

  immediate::ImmediateBackup started{host, data, engine};
  started.startWatching();
  const core::Table list = versions();
  QStringList rows;
  for (int r = 1; r < list.rowCount(); ++r) rows << list.cell(r, 0) + " " + list.cell(r, 1) + " " + list.cell(r, 2);
  // Each archive that follows the naming rule gets a row with the original path and the time taken
  // from its name. copy.KBU and the other_txt archive get no row.
  EXPECT_EQ(rows, (QStringList{a + " 2026-12-10__10_00_05 " + archive,
                               a + " 2026-12-10__10_00_07 2026-12-10__10_00_07" + archive.mid(20),
                               a + " 2026-12-10__10_00_09 2026-12-10__10_00_09" + archive.mid(20, archive.size() - 24) +
                                   "_2.KBU"}));
  started.DestroyDirMonitors();
}

TEST_F(ImmediateBackupTest, RunNowDuringARunIsRefusedAndEveryArchiveIsListed) {
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}) {
    file(name, name);
    backup.DirMon1Created(watched + "/", name);
  }
  int nested = 0;
  ImmediateRunOutcome inner;
  host.onPump = [&] {
    // On the second pump a nested run is started. It must be refused while the outer run goes on
    // to store all five files.
    if (nested++ == 1) inner = backup.DoImmediateBackup();
  };
  const ImmediateRunOutcome outer = backup.DoImmediateBackup();
  host.onPump = nullptr;
  EXPECT_TRUE(inner.refused);
  EXPECT_EQ(inner.stored, 0);
  EXPECT_EQ(outer.stored, 5);
  // There are six rows, the header plus five, and none of the queue is left over.
  EXPECT_EQ(versions().rowCount(), 6);
  expectEveryArchiveListed();
  EXPECT_TRUE(queued().isEmpty());
}

TEST_F(ImmediateBackupTest, AFullTargetKeepsTheFilesQueuedSaysWhyAndLosesNothing) {
  const std::string mount = dir / "small";
  test::SmallTmpfs small(mount, 256);
  ASSERT_TRUE(small.mounted()) << small.problem();
  target = QString::fromStdString(mount);
  data.settings.immediateTargetDir = target;
  // Room for about ten small archives.
  test::writeFile(mount + "/filler", std::string(216 * 1024, 'x'));
  QStringList paths;
  for (int i = 0; i < 20; ++i) {
    // The names are zero-padded, f000 to f019, so they sort in the order they were made.
    const QString name = QStringLiteral("f%1.txt").arg(i, 3, 10, QLatin1Char('0'));
    paths << file(name, "some text " + name.toUtf8());
    backup.DirMon1Created(watched + "/", name);
  }

  const ImmediateRunOutcome full = backup.DoImmediateBackup();
  EXPECT_TRUE(full.listNotSaved);
  const QString why = host.textTable[403];
  ASSERT_FALSE(why.startsWith("//"));
  // The reason appears exactly once in each place: the run's problems, the dialog shown, and the
  // run's report.
  EXPECT_EQ(full.problems.filter(why).size(), 1) << full.problems.join("\n").toStdString();
  EXPECT_EQ(host.dialogService.texts(test::ScriptedDialogs::Kind::Show).filter(why).size(), 1);
  ASSERT_EQ(host.finishedReports.size(), 1u);
  EXPECT_EQ(host.lastReport().filter(why).size(), 1);
  // Each file is listed or still queued, and no archive is unlisted.
  QStringList queuedPaths;
  for (int r = 1; r < data.waitingFiles.rowCount(); ++r) queuedPaths << data.waitingFiles.cell(r, wc::Path);
  // Each of the twenty files is either listed or still queued, never both and never neither.
  EXPECT_EQ(listedPaths().size() + queuedPaths.size(), 20);
  EXPECT_FALSE(queuedPaths.isEmpty());
  for (const QString& path : listedPaths()) EXPECT_FALSE(queuedPaths.contains(path)) << path.toStdString();
  expectEveryArchiveListed();

  // With room again the next run stores the rest.
  ASSERT_TRUE(QFile::remove(target + "/filler"));
  const ImmediateRunOutcome after = backup.DoImmediateBackup();
  EXPECT_FALSE(after.listNotSaved) << after.problems.join("\n").toStdString();
  // Once the filler is gone, every path that stayed queued is stored and listed.
  EXPECT_EQ(after.stored, queuedPaths.size());
  EXPECT_TRUE(queued().isEmpty());
  for (const QString& path : queuedPaths) EXPECT_TRUE(listedPaths().contains(path)) << path.toStdString();
  expectEveryArchiveListed();
}

}  // namespace
}  // namespace arkwell::immediate
