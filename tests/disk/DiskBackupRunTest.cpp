// Disk backup runs through a scripted host, on real folders and archives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <random>

#include "archive/BackupFile.h"
#include "core/Clock.h"
#include "core/JobTableLayouts.h"
#include "disk/DiskBackupRun.h"
#include "disk/RunFixture.h"
#include "support/SmallTmpfs.h"

namespace arkwell::disk {
namespace {

namespace col = core::disk_column;

// Tests share the host, program data, engine, run control and backup run that this fixture's base
// provides. Each test starts with an empty job table and ignore list, and with a fixed clock whose
// minute becomes the archive name: 10:30 gives names ending in -1030.
class DiskRun : public test::RunFixture {
 protected:
  DiskBackupRun& run = backupRun;

  void SetUp() override {
    // One archive worker thread for every test in this fixture.
    engine.WorkerThreads = 1;
    data.diskJobs = core::Table({core::diskTableLayout().designTitles});
    data.ignoreList = core::IgnoreList(QStringList{});
    at(2026, 3, 5, 10, 30);
  }
  // Runs started after this call take the given minute for archive names, the Last cell and
  // retention ages.
  void at(int y, int m, int d, int h, int min) { core::setFixedDateTime(QDateTime(QDate(y, m, d), QTime(h, min))); }
  // Columns in order: active, name, source, mask, a fixed "Y", destination, and "-" for the Last
  // cell, meaning the job has not yet run to its end. The return value is the new row index; the
  // tests read the first added job at row 1.
  int addJob(const char* name, const std::string& source, const std::string& destination, const char* mask = "*.*",
             const char* active = "Y") {
    data.diskJobs.appendRow({active, name, q(source), mask, "Y", q(destination), "-"});
    return data.diskJobs.rowCount() - 1;
  }
  // Each file holds "data of <name>", and "sub/b.txt" creates its folder. The files are tiny, so
  // the report shows sizes as ca. 0 kB.
  std::string source(const char* name, std::initializer_list<const char*> files) {
    for (const char* file : files)
      test::writeFile(dir / (std::string(name) + "/" + file), std::string("data of ") + file);
    return dir / name;
  }
  QStringList report() const { return host.lastReport(); }
};

// A full run writes one .KBU per destination, named by the fixed minute, and reports per-job and
// total counts.
TEST_F(DiskRun, FullRunOfTwoJobs) {
  addJob("Docs", source("docs", {"a.txt", "sub/b.txt"}), dir / "dest1");
  addJob("Mail", source("mail", {"m.eml"}), dir / "dest2");
  run.runWithReport(true);

  EXPECT_TRUE(QFileInfo::exists(q(dir / "dest1/20260305-1030.KBU")));
  EXPECT_TRUE(QFileInfo::exists(q(dir / "dest2/20260305-1030.KBU")));
  const QStringList lines = report();
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_TRUE(lines.contains(text(76)));
  EXPECT_TRUE(lines.contains(text(78) + " Docs"));
  EXPECT_TRUE(lines.contains(text(78) + " Mail"));
  // Docs stores a.txt and sub/b.txt: 2 files, with the subfolder included.
  EXPECT_TRUE(lines.contains(text(80) + " 2,  ca. 0 kB"));
  EXPECT_TRUE(lines.contains(text(81) + " 0"));
  EXPECT_TRUE(lines.contains("Totals:"));
  // The total of 3 files is Docs' 2 plus Mail's 1.
  const QString result = text(82) + ", 3 " + text(83) + ", ca. 0.0 MB.";
  EXPECT_TRUE(lines.contains(result)) << lines.join('\n').toStdString();
  EXPECT_EQ(lines.last(), " ");
  // The report ends with a rule of 37 dashes followed by a line holding a single space.
  EXPECT_EQ(lines[lines.size() - 2], QString(37, '-'));
  EXPECT_EQ(host.details[core::DetailField::Result], result);
  EXPECT_EQ(host.details[core::DetailField::JobsDone], "2/2");
  EXPECT_EQ(host.details[core::DetailField::TotalFiles], "3");
  // Only a job that ran to its end has its Last cell stamped with the run's minute in this locale
  // format.
  EXPECT_EQ(data.diskJobs.cell(1, col::Last),
            QLocale().toString(QDateTime(QDate(2026, 3, 5), QTime(10, 30)), "dd MMM yyyy HH:mm"));
  // One settings save, one lock with a matching release, the busy flag cleared, the animation
  // stopped, and the run flag left set.
  EXPECT_EQ(host.saves, 1);
  EXPECT_EQ(host.locks, 1);
  EXPECT_EQ(host.releases, 1);
  EXPECT_FALSE(host.busy[core::RunKind::DiskRun]);
  EXPECT_FALSE(host.animating);
  EXPECT_TRUE(control.RunFlag);
}

// A permissive umask is set first, so a restrictive mode can only come from the run itself.
TEST_F(DiskRun, ArchivesAndTheFoldersARunMakesAreTheOwnersOnly) {
  // Under the usual umask a new file would be readable by every local user.
  const mode_t previousMask = ::umask(022);
  // A folder that already exists, with mode 0755: the run must not change it.
  test::makeFolder(dir / "kept");
  ASSERT_EQ(::chmod((dir / "kept").c_str(), 0755), 0);
  addJob("Docs", source("docs", {"a.txt"}), dir / "kept/new/dest");
  run.runWithReport(true);
  ::umask(previousMask);

  // The permission bits of a path, or 01 when stat fails, a value none of the expectations
  // accepts.
  const auto modeOf = [](const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 01;
  };
  EXPECT_EQ(modeOf(dir / "kept/new/dest/20260305-1030.KBU"), 0600u);
  EXPECT_EQ(modeOf(dir / "kept/new/dest"), 0700u);
  EXPECT_EQ(modeOf(dir / "kept/new"), 0700u);
  EXPECT_EQ(modeOf(dir / "kept"), 0755u) << "a folder that was there stays as it was";
}

// The test is skipped when the filesystem refuses a user extended attribute. After a full run,
// only the rewritten b.txt goes into the incremental archive named by 11:00.
TEST_F(DiskRun, IncrementalStoresOnlyChangesThenNothing) {
  const std::string src = source("docs", {"a.txt", "b.txt"});
  if (::setxattr((src + "/a.txt").c_str(), "user.arkwell.probe", "1", 1, 0) != 0) {
    GTEST_SKIP() << "no extended attributes in " << dir.path();
  }
  const int row = addJob("Docs", src, dir / "dest");
  run.runWithReport(true);
  at(2026, 3, 5, 11, 0);
  test::writeFile(src + "/b.txt", "changed");
  run.runWithReport(false);
  EXPECT_TRUE(report().contains(text(77)));
  EXPECT_TRUE(report().contains(text(80) + " 1,  ca. 0 kB")) << report().join('\n').toStdString();
  EXPECT_TRUE(QFileInfo::exists(q(dir / "dest/20260305-1100.KBI")));

  at(2026, 3, 5, 11, 30);
  // The Last cell is reset so the stamp written by the third run can be seen.
  data.diskJobs.setCell(row, col::Last, "-");
  // Nothing has changed since 11:00, so the incremental archive is empty and is deleted, but the
  // job still counts as finished.
  run.runWithReport(false);
  EXPECT_TRUE(report().contains(text(259)));
  EXPECT_FALSE(QFileInfo::exists(q(dir / "dest/20260305-1130.KBI"))) << "an empty archive is removed";
  EXPECT_NE(data.diskJobs.cell(row, col::Last), "-") << "the job still ran to its end";
}

// "Backup" and "backup " are treated as the same destination, so the run is refused before any
// lock is taken and no totals are reported.
TEST_F(DiskRun, DuplicateDestinationsRefuseTheRun) {
  addJob("One", source("one", {"a"}), dir / "Backup");
  addJob("Two", source("two", {"b"}), dir / "backup ");
  run.runWithReport(true);
  ASSERT_EQ(host.dialogService.calls.size(), 1u);
  EXPECT_TRUE(host.dialogService.calls[0].text.startsWith(text(73)));
  EXPECT_EQ(host.locks, 0);
  EXPECT_FALSE(report().contains("Totals:"));

  // The second run comes from the command line, with job Two inactive and job One pointed at
  // another folder. No dialog appears and the run reaches its totals.
  host.dialogService.calls.clear();
  host.commandLine = true;
  data.diskJobs.setCell(2, col::Active, "N");
  data.diskJobs.setCell(1, col::Destination, q(dir / "dest"));
  run.runWithReport(true);
  EXPECT_TRUE(host.dialogService.calls.empty());
  EXPECT_TRUE(report().contains("Totals:")) << "one active job may use the folder";
}

// A missing source fails only its own job. The same line goes to the report, to a dialog and to
// failedJobs (prefixed with the job name). The next job still writes its archive.
TEST_F(DiskRun, MissingSourceIsAFailedJobSaidLikeOtherFailuresAndTheNextJobRuns) {
  addJob("Gone", dir / "no-such-folder", dir / "dest1");
  addJob("Here", source("here", {"a"}), dir / "dest2");
  run.runWithReport(true);
  const QString line = text(212) + " " + q(dir / "no-such-folder");
  EXPECT_TRUE(report().contains(line));
  ASSERT_EQ(host.dialogService.calls.size(), 1u) << "said in a box, as a full disk is";
  EXPECT_EQ(host.dialogService.calls[0].text, line);
  // The destination of a job whose source is missing is never created.
  EXPECT_FALSE(QFileInfo::exists(q(dir / "dest1")));
  EXPECT_TRUE(QFileInfo::exists(q(dir / "dest2/20260305-1030.KBU")));
  EXPECT_EQ(data.diskJobs.cell(1, col::Last), "-");
  EXPECT_EQ(run.outcome().failedJobs, QStringList({"Gone: " + line}));
  // The Result field counts 1 of 2 jobs and only Here's single file.
  EXPECT_EQ(host.details[core::DetailField::Result],
            text(383) + ": 1/2 " + text(384) + ", 1 " + text(83) + ", ca. 0.0 MB.");

  host.dialogService.calls.clear();
  host.commandLine = true;
  // From the command line the failure gives no dialog, and the run still does not count as
  // succeeded.
  run.runWithReport(true);
  EXPECT_TRUE(host.dialogService.calls.empty()) << "no box from the command line";
  EXPECT_FALSE(run.outcome().succeeded());
}

// Whether a job failed is decided by what the archive engine returned, not by
// how many files it stored: an archive that cannot be written is a failed job
// (no stamp, no retention, the archive and reason in the report), while an
// incremental job with nothing changed stored nothing and succeeded.
TEST_F(DiskRun, AnArchiveThatCannotBeWrittenFailsItsJobButNothingToStoreDoesNot) {
  const std::string unchanged = source("unchanged", {"a.txt"});
  if (::setxattr((unchanged + "/a.txt").c_str(), "user.arkwell.probe", "1", 1, 0) != 0) {
    GTEST_FAIL() << "no extended attributes in " << dir.path();
  }
  const int quiet = addJob("Quiet", unchanged, dir / "dest");
  // This full run clears the archive flag on a.txt, so Quiet's later incremental run has nothing
  // to store.
  run.runWithReport(true);
  ASSERT_TRUE(run.outcome().succeeded());
  // A folder in the archive's place: the archive cannot be made there, for root too.
  const std::string archive = dir / "dest2/20260305-1100.KBI";
  // A folder takes the exact name the Broken job's incremental archive would get at 11:00.
  test::makeFolder(archive);
  // An old full backup with a one-day limit and no minimum to keep: retention would delete it if
  // Broken succeeded.
  test::writeFile(dir / "dest2/20250101-1000.KBU", "an old full backup");
  data.settings.diskMaxDays = 1;
  data.settings.diskMinKeep = 0;
  const int broken = addJob("Broken", source("broken", {"b.txt"}), dir / "dest2");
  at(2026, 3, 5, 11, 0);
  run.runWithReport(false);

  const QStringList lines = report();
  // Only the Quiet job reports having nothing to store; Broken's failure is reported differently.
  EXPECT_EQ(lines.count(text(259)), 1) << "only the job with nothing changed";
  EXPECT_TRUE(lines.contains(text(67)));
  const QString archiveLine = text(385) + " " + q(archive) + " (";
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(archiveLine); }))
      << lines.join('\n').toStdString();
  EXPECT_EQ(data.diskJobs.cell(quiet, col::Last),
            QLocale().toString(QDateTime(QDate(2026, 3, 5), QTime(11, 0)), "dd MMM yyyy HH:mm"));
  EXPECT_EQ(data.diskJobs.cell(broken, col::Last), "-") << "the cell means: last ran to its end";
  // The Result field counts 1 of 2 jobs and 0 files, since Quiet stored nothing and Broken stored
  // nothing that was kept.
  const QString result = text(383) + ": 1/2 " + text(384) + ", 0 " + text(83) + ", ca. 0.0 MB.";
  EXPECT_TRUE(lines.contains(result)) << lines.join('\n').toStdString();
  EXPECT_EQ(host.details[core::DetailField::Result], result);
  ASSERT_EQ(run.outcome().failedJobs.size(), 1);
  EXPECT_TRUE(run.outcome().failedJobs[0].startsWith("Broken: " + archiveLine));
  EXPECT_FALSE(run.outcome().succeeded());
  EXPECT_TRUE(test::fileExists(dir / "dest2/20250101-1000.KBU")) << "old backups go only once a new one is kept";
  EXPECT_TRUE(QFileInfo(q(archive)).isDir()) << "what was in the archive's place is left alone";
}

// before.sh writes its first argument and exits 3; after.sh writes its argument in brackets and
// exits 0. The exit codes appear in the report.
TEST_F(DiskRun, CommandsBeforeAndAfterAFullRunOnly) {
  addJob("Docs", source("docs", {"a"}), dir / "dest");
  test::writeFile(dir / "cmd/before.sh", "#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/before.out\"\nexit 3\n");
  test::writeFile(dir / "cmd/after.sh", "#!/bin/sh\necho \"[$1]\" > \"$(dirname \"$0\")/after.out\"\nexit 0\n");
  QFile::setPermissions(q(dir / "cmd/before.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QFile::setPermissions(q(dir / "cmd/after.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  data.settings.runBefore = q(dir / "cmd/before.sh");
  data.settings.runAfter = q(dir / "cmd/after.sh");
  run.runWithReport(true);
  EXPECT_TRUE(report().contains("Run before, exitcode=3"));
  EXPECT_TRUE(report().contains("Run after, exitcode=0"));
  // The argument is the run's start minute as digits: year, month, day, hours and minutes, then 00
  // for seconds.
  EXPECT_EQ(test::readFile(dir / "cmd/before.out"), "20260305103000\n") << "the run's start as its argument";
  // after.sh is passed an empty argument.
  EXPECT_EQ(test::readFile(dir / "cmd/after.out"), "[]\n");

  // before.out is removed so the incremental run can be shown to leave it uncreated.
  std::remove((dir / "cmd/before.out").c_str());
  at(2026, 3, 5, 11, 0);
  run.runWithReport(false);
  EXPECT_FALSE(test::fileExists(dir / "cmd/before.out")) << "an incremental run starts no command";
  EXPECT_FALSE(report().join('\n').contains("Run before"));

  // A command that cannot start, and one whose folder is gone: -1, and the run goes on.
  data.settings.runBefore = q(dir / "cmd/missing.sh");
  // The parent folder of this command does not exist.
  data.settings.runAfter = q(dir / "gone/after.sh");
  at(2026, 3, 5, 12, 0);
  run.runWithReport(true);
  EXPECT_TRUE(report().contains("Run before, exitcode=-1"));
  EXPECT_TRUE(report().contains("Run after, exitcode=-1"));
  EXPECT_TRUE(report().join('\n').contains(q(dir / "gone"))) << "the system's reason names the folder";
  EXPECT_TRUE(report().contains("Totals:"));
  // Each lock is still released even though both commands failed.
  EXPECT_EQ(host.locks, host.releases);
}

// The third pump aborts while Big is being archived. Its partial archive is removed, its counts
// drop to zero, its Last cell stays "-", and Next never runs.
TEST_F(DiskRun, AbortStopsTheRunAndLeavesNoArchive) {
  addJob("Big", source("big", {"1", "2", "3", "4", "5"}), dir / "dest");
  addJob("Next", source("next", {"x"}), dir / "dest2");
  int pumps = 0;
  host.onPump = [&] {
    if (++pumps == 3) run.abort();
  };
  run.runWithReport(true);
  EXPECT_TRUE(report().contains(text(82) + ", " + text(84))) << report().join('\n').toStdString();
  EXPECT_TRUE(report().contains(text(67)));
  EXPECT_TRUE(report().contains(text(80) + " 0,  ca. 0 kB")) << "nothing counts of an archive that was removed";
  EXPECT_EQ(host.details[core::DetailField::TotalFiles], "0");
  EXPECT_TRUE(run.outcome().aborted);
  EXPECT_FALSE(run.outcome().succeeded());
  EXPECT_FALSE(QFileInfo::exists(q(dir / "dest/20260305-1030.KBU")));
  EXPECT_FALSE(QFileInfo::exists(q(dir / "dest2"))) << "the run ends after the aborted job";
  EXPECT_EQ(data.diskJobs.cell(1, col::Last), "-");
  EXPECT_EQ(host.releases, 1);
}

// A plain file blocks the destination path. Creating the folder fails, and that ends the whole
// run, not just this job.
TEST_F(DiskRun, DestinationThatCannotBeMadeEndsTheRun) {
  test::writeFile(dir / "blocker", "a file");
  addJob("One", source("one", {"a"}), dir / "blocker/dest");
  addJob("Two", source("two", {"b"}), dir / "dest2");
  run.runWithReport(true);
  const QString line = text(66) + ": " + q(dir / "blocker/dest");
  EXPECT_TRUE(report().contains(line));
  ASSERT_EQ(host.dialogService.calls.size(), 1u);
  EXPECT_FALSE(QFileInfo::exists(q(dir / "dest2")));
  EXPECT_FALSE(report().join('\n').contains(text(84))) << "nobody aborted it";
  EXPECT_TRUE(report().contains(text(383) + ": " + line)) << report().join('\n').toStdString();
  // The stop reason is that same line. problems() lists it once, not once as a job failure and
  // again as the stop reason.
  EXPECT_EQ(run.outcome().stopReason, line);
  EXPECT_EQ(run.outcome().problems(), QStringList{line}) << "named once";
  EXPECT_FALSE(run.outcome().aborted);
}

TEST_F(DiskRun, RetentionThinsTheDestination) {
  addJob("Docs", source("docs", {"a"}), dir / "dest");
  for (const char* old : {"20250101-1000.KBU", "20250102-1000.KBU", "20250102-1100.KBI", "20250103-1000.KBU"}) {
    test::writeFile(dir / (std::string("dest/") + old), "old");
  }
  data.settings.diskMaxDays = 30;
  data.settings.diskMinKeep = 1;
  run.runWithReport(true);
  // The newest old full backup is kept by count; the incremental made after the limit stays with it.
  EXPECT_TRUE(report().contains(text(81) + " 2")) << report().join('\n').toStdString();
  EXPECT_EQ(QDir(q(dir / "dest")).entryList(QDir::Files),
            QStringList({"20250102-1100.KBI", "20250103-1000.KBU", "20260305-1030.KBU"}));
}

// A second full run in the same minute aims at the same archive name. Aborting it on the second
// pump must leave the first archive byte for byte.
TEST_F(DiskRun, ASecondRunInTheSameMinuteNeverCostsTheFirstArchive) {
  addJob("Docs", source("docs", {"a.txt"}), dir / "dest");
  run.runWithReport(true);
  const std::string archive = dir / "dest/20260305-1030.KBU";
  const std::string first = test::readFile(archive);
  int pumps = 0;
  host.onPump = [&] {
    if (++pumps == 2) run.abort();
  };
  run.runWithReport(true);  // the same minute, aborted
  ASSERT_TRUE(test::fileExists(archive));
  EXPECT_EQ(test::readFile(archive), first) << "the earlier archive is back";
  // No side file named .earlier remains after either outcome.
  EXPECT_FALSE(test::fileExists(archive + ".earlier"));

  host.onPump = nullptr;
  test::writeFile(dir / "docs/b.txt", "new");
  // A new file makes the content differ, so the replacement can be detected.
  run.runWithReport(true);  // the same minute, complete: it replaces the earlier one
  EXPECT_NE(test::readFile(archive), first);
  EXPECT_FALSE(test::fileExists(archive + ".earlier"));
}

// The incremental archive of 10:30 went past one volume; a full run in the
// same minute would share its continuation volume names, so it waits.
TEST_F(DiskRun, ARunWhoseMinuteHasContinuationVolumesWaitsForTheNextMinute) {
  addJob("Docs", source("docs", {"a.txt"}), dir / "dest");
  test::writeFile(dir / "dest/20260305-1030.KBI", "volume 1 of the incremental archive");
  test::writeFile(dir / "dest/20260305-1030.002", "volume 2 of the incremental archive");
  // Seconds are set so the wait has a visible boundary: 10:30:40 now, 10:31:02 after the third
  // waiting pump.
  core::setFixedDateTime(QDateTime(QDate(2026, 3, 5), QTime(10, 30, 40)));
  int pumpsWhileWaiting = 0;
  host.onPump = [&] {
    // Only pumps made while the status shows the waiting text are counted.
    if (!host.details[core::DetailField::Status].startsWith(text(387))) return;
    // Pumps 1 and 2 still see 10:30. Pump 3 moves the clock to 10:31, the wait ends, and the count
    // stays at 3.
    if (++pumpsWhileWaiting == 3) core::setFixedDateTime(QDateTime(QDate(2026, 3, 5), QTime(10, 31, 2)));
    if (pumpsWhileWaiting == 100) run.abort();  // never waits for ever here
  };
  run.runWithReport(true);
  EXPECT_EQ(pumpsWhileWaiting, 3) << "it waited, pumping messages, until the minute changed";
  EXPECT_TRUE(test::fileExists(dir / "dest/20260305-1031.KBU"));
  EXPECT_FALSE(test::fileExists(dir / "dest/20260305-1030.KBU"));
  EXPECT_EQ(test::readFile(dir / "dest/20260305-1030.002"), "volume 2 of the incremental archive");
  EXPECT_TRUE(report().contains(text(387) + " 10:30")) << report().join('\n').toStdString();
  EXPECT_EQ(data.diskJobs.cell(1, col::Last),
            QLocale().toString(QDateTime(QDate(2026, 3, 5), QTime(10, 31)), "dd MMM yyyy HH:mm"));

  // Abort while waiting: no archive, an aborted run.
  bool aborted = false;
  host.onPump = [&] {
    if (!aborted) aborted = true, run.abort();
  };
  // A volume 2 for 10:31 now blocks that minute as well, so this run waits and is aborted on its
  // first pump.
  test::writeFile(dir / "dest/20260305-1031.002", "volume 2 of another archive");
  run.runWithReport(true);
  EXPECT_TRUE(run.outcome().aborted);
  // Only the 10:31 full archive from the first part remains as a .KBU.
  EXPECT_EQ(QDir(q(dir / "dest")).entryList({"*.KBU"}).size(), 1);
}

// A destination that fills up in the middle of an archive: the job fails,
// naming the archive and the reason; the earlier archive stays, nothing cut
// or temporary is left, and the job is not stamped.
TEST_F(DiskRun, ADestinationThatFillsUpFailsTheJobAndKeepsWhatWasThere) {
  // The test is skipped when the small filesystem cannot be mounted.
  const test::SmallTmpfs disk(dir / "dest", 256);
  if (!disk.mounted()) GTEST_SKIP() << disk.problem();
  test::writeFile(dir / "dest/20260304-1000.KBU", "the earlier archive");
  // Random bytes do not compress, so the archive cannot be squeezed onto the small disk.
  std::mt19937 random(5);
  std::string noise(600 * 1024, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  test::writeFile(dir / "docs/noise.bin", noise);
  addJob("Docs", dir / "docs", dir / "dest");
  run.runWithReport(true);
  ASSERT_EQ(run.outcome().failedJobs.size(), 1);
  const std::string failure = run.outcome().failedJobs[0].toStdString();
  // The failure names the archive path and the operating system's own reason text.
  EXPECT_NE(failure.find(dir / "dest/20260305-1030.KBU"), std::string::npos) << failure;
  EXPECT_NE(failure.find("No space left on device"), std::string::npos) << failure;
  EXPECT_TRUE(report().contains(text(67)));
  // Only the earlier archive is left: no partial or temporary file remains.
  EXPECT_EQ(QDir(q(dir / "dest")).entryList(QDir::Files), QStringList{"20260304-1000.KBU"});
  EXPECT_EQ(test::readFile(dir / "dest/20260304-1000.KBU"), "the earlier archive");
  EXPECT_EQ(data.diskJobs.cell(1, col::Last), "-");
}

// The volumes of an archive that a crash cut short are removed by the next
// run into that destination, once they are older than a minute.
TEST_F(DiskRun, VolumesLeftByACrashGoAtTheNextRun) {
  // Four leftovers carry the temporary mark. Only three are aged to a fixed past time;
  // fresh.KBU.arkwelltmp keeps its current time.
  addJob("Docs", source("docs", {"a.txt"}), dir / "dest");
  for (const char* name : {"20260301-0900.KBU.arkwelltmp", "20260301-0900.002.arkwelltmp", "fresh.KBU.arkwelltmp",
                           "notes.arkwelltmp.txt"}) {
    test::writeFile(dir / ("dest/" + std::string(name)), "left over");
  }
  const timespec old[2] = {{1700000000, 0}, {1700000000, 0}};
  for (const char* name : {"20260301-0900.KBU.arkwelltmp", "20260301-0900.002.arkwelltmp", "notes.arkwelltmp.txt"}) {
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / ("dest/" + std::string(name))).c_str(), old, 0), 0);
  }
  run.runWithReport(true);
  // Only the old files whose names end in the mark go. The young one stays, and
  // notes.arkwelltmp.txt stays even though it is old, because its mark is not at the end of its
  // name.
  EXPECT_EQ(QDir(q(dir / "dest")).entryList(QDir::Files),
            (QStringList{"20260305-1030.KBU", "fresh.KBU.arkwelltmp", "notes.arkwelltmp.txt"}))
      << "a temporary file of a run going on now, and the user's own file, stay";
}

// The counts reset per job. Two, whose destination cannot be made, reports 0 rather than One's 3,
// and the total stays at 3.
TEST_F(DiskRun, ADestinationThatCannotBeMadeCountsNothingForItsJob) {
  addJob("One", source("one", {"a", "b", "c"}), dir / "dest1");
  test::writeFile(dir / "blocker", "a file");
  addJob("Two", source("two", {"d"}), dir / "blocker/dest");
  run.runWithReport(true);
  EXPECT_EQ(report().count(text(80) + " 3,  ca. 0 kB"), 1);
  EXPECT_TRUE(report().contains(text(80) + " 0,  ca. 0 kB")) << "not the job before's counts";
  EXPECT_EQ(host.details[core::DetailField::TotalFiles], "3");
}

TEST_F(DiskRun, FileDetailsListEveryStoredFile) {
  // With file details on, each stored file gets a numbered line holding its full source path.
  data.settings.reportsFileDetails = true;
  addJob("Docs", source("docs", {"a.txt", "b.txt"}), dir / "dest");
  run.runWithReport(true);
  EXPECT_TRUE(report().contains("file      1: " + q(dir / "docs/a.txt"))) << report().join('\n').toStdString();
  EXPECT_TRUE(report().contains("file      2: " + q(dir / "docs/b.txt")));
  // The detail lines contain no "FID" text.
  EXPECT_FALSE(report().join('\n').contains("FID"));
}

}  // namespace
}  // namespace arkwell::disk
