/*
 * Runs a disk backup. runWithReport refuses to start while a run is busy, saves settings, may hand
 * the run to `handToAgent`, and otherwise wraps StartDiskBackup in a report. StartDiskBackup loads
 * the ignore list into the engine's shared ExcludeList and routes the engine's callbacks to the
 * BackupFile1 methods. It refuses destinations shared by two jobs, waits for a free minute, and
 * then runs MaakBackup and retention for each active job row, collecting failures in `outcome_`.
 * abort and the callbacks share control_.RunFlag: clearing it ends the job loop and makes the
 * progress callback abort the engine.
 */
#include "disk/DiskBackupRun.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QThread>

#include "core/AtomicWrite.h"
#include "core/Clock.h"
#include "core/CoreError.h"
#include "core/FolderRoutines.h"
#include "core/JobTableLayouts.h"
#include "core/PathJoin.h"
#include "core/RunAndWait.h"
#include "disk/DiskJobRules.h"
#include "disk/Retention.h"
#include "report/RunReport.h"
#include "text/TextTable.h"

namespace arkwell::disk {

namespace {

using core::DetailField;
namespace col = core::disk_column;

constexpr int kShowMinimised = 2;
// There are three progress steps per job: before the archive, after it, and after old archives are
// removed.
constexpr int kStepsPerJob = 3;
// How often a run waiting for the next minute looks at the clock.
constexpr unsigned long kWaitStepMs = 100;
const QString kLineBreak = QStringLiteral("\n\r");

// Whole kilobytes, truncated; for example, 1536 bytes gives "1".
QString kilobytes(int64_t bytes) {
  return QString::number(bytes / 1024);
}

}  // namespace

DiskBackupRun::DiskBackupRun(core::RunHost& host, core::ProgramData& data, archive::TBackupFile& backupFile,
                             RunControl& control)
    : host_(host), data_(data), engine_(backupFile), control_(control) {}

QString DiskBackupRun::text(int number) const {
  return host_.texts().text(number);
}

void DiskBackupRun::addLine(const QString& line) {
  host_.report().AddReportLine(line);
}

QString DiskBackupRun::elapsed() const {
  // Asked per file and block: the text is made again only when the second changes.
  const qint64 second = clock_.isValid() ? clock_.elapsed() / 1000 : 0;
  // Rebuilds the text only when the whole second differs from the cached one.
  if (second != elapsedSecond_) {
    elapsedSecond_ = second;
    elapsedText_ = core::elapsedText(second * 1000);
  }
  return elapsedText_;
}

void DiskBackupRun::runWithReport(bool full) {
  for (core::RunKind kind : {core::RunKind::ImmediateRun, core::RunKind::DiskRun, core::RunKind::DiskRestore}) {
    if (host_.runBusy(kind)) return;
  }
  host_.SaveAllSettings();
  // If the callback takes the run, no report is started here.
  if (handToAgent && handToAgent(full)) return;
  host_.report().StartReport();
  addRunHeading(full);
  StartDiskBackup();
  host_.EndReport();
}

void DiskBackupRun::addRunHeading(bool full) {
  // The mode set here is read back from the engine by StartDiskBackup to decide whether the run is
  // full.
  engine_.SetBackupMode(full ? archive::bmAll : archive::bmIncremental);
  const QDateTime now = core::currentDateTime();
  addLine(text(72) + QLatin1Char(' ') + QLocale().toString(now, QStringLiteral("dddd  dd-MM-yyyy HH:mm")));
  addLine(text(engine_.BackupMode() == archive::bmIncremental ? 77 : 76));
  host_.setDetail(DetailField::Action, text(full ? 257 : 258));
}

void DiskBackupRun::resetFileDetails() {
  fileNumber_ = 0;
  lastListed_.clear();
}

// The reasons come in order: not started, aborted, stop reason, then each failed job. An empty
// list means the run had no problem.
QStringList DiskRunOutcome::problems() const {
  QStringList reasons;
  if (!started) reasons << QStringLiteral("the run did not start");
  if (aborted) reasons << QStringLiteral("aborted by the user");
  if (!stopReason.isEmpty()) reasons << stopReason;
  reasons << failedJobs;
  return reasons;
}

void DiskBackupRun::StartDiskBackup() {
  // Never inside another disk run or a restore (a timer firing while events
  // are pumped); the outcome of the run in progress stays its own.
  if (host_.runBusy(core::RunKind::DiskRun) || host_.runBusy(core::RunKind::DiskRestore)) return;
  outcome_ = DiskRunOutcome{};
  // ExcludeList is static on the engine class, so it is cleared first; otherwise fragments from
  // earlier runs would pile up.
  archive::TBackupFile::ExcludeList.clear();
  for (const QString& fragment : data_.ignoreList.pathFragments()) {
    archive::TBackupFile::ExcludeList.push_back(fragment.toStdString());
  }
  start_ = core::currentDateTime();
  clock_.start();
  host_.setDetail(DetailField::ToFrom, QStringLiteral("Disk"));
  host_.setDetail(DetailField::Time, QStringLiteral("00:00:00"));
  for (DetailField field : {DetailField::Result, DetailField::JobsDone, DetailField::TotalFiles,
                            DetailField::TotalBytes, DetailField::Mode, DetailField::CurrentFile}) {
    host_.setDetail(field, QStringLiteral("-"));
  }
  StelBackupFileIn(engine_, QStringLiteral("DB"));
  engine_.OnProgress = [this](archive::TBackupFile&, const std::string& f, int p, bool& goOn) {
    BackupFile1Progress(f, p, goOn);
  };
  engine_.OnCounter = [this](archive::TBackupFile&, int64_t d, int64_t f, const std::string& dir) {
    BackupFile1Counter(d, f, dir);
  };
  engine_.OnNeedDisk = [this](archive::TBackupFile&, uint16_t disk, bool& goOn) { BackupFile1NeedDisk(disk, goOn); };
  engine_.OnError = [this](archive::TBackupFile&, int e, const std::string& t) { BackupFile1Error(e, t); };
  host_.setProgress(-1, 0);
  bytesBeforeJob_ = 0;
  host_.setStoredBytes(0);

  core::Table& jobs = data_.diskJobs;
  // Each pair of rows that share a destination is shown, reported and recorded as a failure. The
  // run then returns before setting `started` or marking itself busy, so no teardown is needed.
  const auto duplicates = duplicateDestinations(jobs);
  if (!duplicates.isEmpty()) {
    for (const auto& [d, f] : duplicates) {
      const QString message = text(73) + kLineBreak + text(74) + kLineBreak + jobs.cell(d, col::Destination) +
                              kLineBreak + jobs.cell(f, col::Destination);
      host_.showMessage(core::DialogIcon::Warning, message);
      // Also in the report: a refused command-line run must not look like an empty success.
      addLine(QString(message).replace(kLineBreak, QStringLiteral(" ")));
      outcome_.failedJobs << jobs.cell(d, col::Name) + QStringLiteral(", ") + jobs.cell(f, col::Name) +
                                 QStringLiteral(": ") + text(73);
    }
    host_.setDetail(DetailField::Result, text(383) + QStringLiteral(": ") + text(73));
    return;
  }
  outcome_.started = true;

  const bool full = engine_.BackupMode() == archive::bmAll;
  host_.startRunAnimation(QStringLiteral("Arkwell Backup ") + text(62));
  host_.setRunBusy(core::RunKind::DiskRun, true);
  host_.setAbortEnabled(true);
  int64_t fileTotal = 0;
  int64_t sizeTotalKb = 0;
  int jobsDone = 0;
  int jobsRun = 0;
  // Set before the wait, so an abort during the wait ends it.
  control_.RunFlag = true;
  // The wait may move `start_` to a later minute; the stamp and archive name below are taken after
  // it so they use that minute.
  waitForFreeMinute();
  const QString stamp = QLocale().toString(start_, QStringLiteral("dd MMM yyyy HH:mm"));
  // Paired with releaseRun at the end; no return lies between them.
  host_.lockRun();

  if (full && !data_.settings.runBefore.trimmed().isEmpty()) {
    // Run only on full runs; the start time is passed as its argument.
    runCommand(QStringLiteral("Run before"), data_.settings.runBefore.trimmed(),
               start_.toString(QStringLiteral("yyyyMMddHHmmss")));
  }
  const QString archiveName = archiveFileName(start_, !full);
  const int activeJobs = activeRowCount(jobs);
  // The floor of 1 avoids a division by zero when no job is active. With 4 active jobs there are
  // 12 steps, and the first step shows 1*100/12 = 8%.
  const int steps = std::max(1, kStepsPerJob * activeJobs);
  int stepsDone = 0;
  auto step = [&] { host_.setProgress(++stepsDone * 100 / steps, -1); };
  host_.setProgress(0, -1);

  // Row 0 is never a job. A cleared RunFlag ends the loop after the current job.
  for (int row = 1; row < jobs.rowCount() && control_.RunFlag; ++row) {
    if (rowRuns(jobs, row)) {
      const QString name = jobs.cell(row, col::Name);
      const QString source = jobs.cell(row, col::Source);
      const QString destination = jobs.cell(row, col::Destination);
      ++jobsRun;
      host_.setDetail(DetailField::JobsDone, QStringLiteral("%1/%2").arg(jobsDone).arg(activeJobs));
      host_.setDetail(DetailField::CurrentBackup, name);
      step();
      addLine(QString());
      addLine(text(78) + QLatin1Char(' ') + name);
      const QString sourceFolder = source.trimmed();
      core::WaitForDirectory(sourceFolder);
      if (!QFileInfo(sourceFolder).isDir()) {
        const QString line = text(212) + QLatin1Char(' ') + sourceFolder;
        addLine(line);
        host_.showMessage(core::DialogIcon::Error, line);
        outcome_.failedJobs << name + QStringLiteral(": ") + line;
      } else {
        if (isFloppyDestination(destination)) {
          engine_.MaxSize = kFloppyVolumeSize;
          host_.showMessage(core::DialogIcon::Information,
                            QStringLiteral("Insert empty formatted floppy (001) in drive"));
        } else {
          engine_.MaxSize = kDiskVolumeSize;
        }
        host_.setDetail(DetailField::Status, text(132) + QLatin1Char(' ') + name + QStringLiteral("..."));
        engine_.BackupTitle = name.toStdString();
        // SkippedFiles is static too; clearing it per job means the list read below belongs to
        // this job alone.
        archive::TBackupFile::SkippedFiles.clear();
        const JobResult job = MaakBackup(source, core::joinPath(destination, archiveName),
                                         jobs.cell(row, col::SubDirs) == QLatin1String("Y"), jobs.cell(row, col::Mask));
        // Counted, stamped ("last ran to its end") and thinned only when its archive is kept.
        const bool ranToItsEnd = control_.RunFlag && job.kept();
        // A job that kept its archive does not count if the run was aborted meanwhile.
        if (ranToItsEnd) {
          ++jobsDone;
          if (!archive::TBackupFile::SkippedFiles.empty()) {
            addLine(text(79));
            for (const std::string& skipped : archive::TBackupFile::SkippedFiles) {
              addLine(QStringLiteral("-  ") + QString::fromStdString(skipped));
            }
          }
        }
        step();
        if (ranToItsEnd) jobs.setCell(row, col::Last, stamp);
        // A failed job adds 0 here, because MaakBackup resets the counts and sets them only on
        // success.
        sizeTotalKb += jobBytes_ / 1024;
        bytesBeforeJob_ += jobBytes_;
        host_.setStoredBytes(bytesBeforeJob_);
        addLine(text(80) + QLatin1Char(' ') + QString::number(jobFiles_) + QStringLiteral(",  ca. ") +
                kilobytes(jobBytes_) + QStringLiteral(" kB"));
        fileTotal += jobFiles_;
        host_.setDetail(DetailField::Status, text(277));
        // Old archives are removed only after a job that ran to its end, using the maximum-days
        // and minimum-keep settings.
        const int deleted = ranToItsEnd ? DeleteOldBackups(destination, core::currentDateTime().date(),
                                                           data_.settings.diskMaxDays, data_.settings.diskMinKeep)
                                        : 0;
        step();
        addLine(text(81) + QLatin1Char(' ') + QString::number(deleted));
        // A destination that cannot be made stops the run and is named as its reason already.
        if (!job.kept() && !outcome_.aborted && job.reason != outcome_.stopReason) {
          outcome_.failedJobs << name + QStringLiteral(": ") + job.reason;
        }
      }
    }
    // Refreshed after every row, including rows that do not run.
    host_.setDetail(DetailField::JobsDone, QStringLiteral("%1/%2").arg(jobsDone).arg(activeJobs));
    host_.setDetail(DetailField::TotalFiles, QString::number(fileTotal));
    host_.setDetail(DetailField::TotalBytes, QString::number(sizeTotalKb) + QStringLiteral(" kB"));
  }
  host_.diskArchivesChanged();

  if (full && !data_.settings.runAfter.trimmed().isEmpty()) {
    // Also run when the loop was aborted or stopped; it gets no arguments.
    runCommand(QStringLiteral("Run after"), data_.settings.runAfter.trimmed(), QString());
  }
  host_.setDetail(DetailField::Status, text(350));
  addLine(QString());
  addLine(QStringLiteral("Totals:"));
  const QString stored = QString::number(fileTotal) + QLatin1Char(' ') + text(83) + QStringLiteral(", ca. ") +
                         QString::number(static_cast<double>(sizeTotalKb) / 1024.0, 'f', 1) + QStringLiteral(" MB.");
  QString result;
  // Precedence is abort, then stop reason, then failed jobs, then success. For example, one failed
  // job of three run shows "1/3".
  if (outcome_.aborted) {
    result = text(82) + QStringLiteral(", ") + text(84);
  } else if (!outcome_.stopReason.isEmpty()) {
    result = text(383) + QStringLiteral(": ") + outcome_.stopReason;
  } else if (!outcome_.failedJobs.isEmpty()) {
    result = text(383) + QStringLiteral(": %1/%2 ").arg(outcome_.failedJobs.size()).arg(jobsRun) + text(384) +
             QStringLiteral(", ") + stored;
  } else {
    result = text(82) + QStringLiteral(", ") + stored;
  }
  host_.setDetail(DetailField::Result, result);
  addLine(result);
  addLine(QString());
  addLine(text(85) + QLatin1Char(' ') + core::currentDateTime().toString(QStringLiteral("dd-MM-yyyy HH:mm")));
  addLine(QString(37, QLatin1Char('-')));
  addLine(QStringLiteral(" "));
  host_.setDetail(DetailField::Time, elapsed());
  // Clears the busy flag and the animation, then releases the lock taken before the job loop.
  host_.setRunBusy(core::RunKind::DiskRun, false);
  host_.stopRunAnimation();
  host_.releaseRun();
}

// Any CoreError is logged with exit code -1 and never escapes, so the backup goes on.
void DiskBackupRun::runCommand(const QString& label, const QString& command, const QString& arguments) {
  try {
    const int exitCode = core::RunAndWait(command, arguments, kShowMinimised);
    addLine(label + QStringLiteral(", exitcode=") + QString::number(exitCode));
  } catch (const core::CoreError& e) {
    addLine(label + QStringLiteral(", exitcode=-1"));
    addLine(e.message());
  }
}

JobResult DiskBackupRun::MaakBackup(const QString& source, const QString& archivePath, bool subFolders,
                                    const QString& mask) {
  // An empty mask becomes "*.*".
  const QString masks = mask.trimmed().isEmpty() ? QStringLiteral("*.*") : mask.trimmed();
  const QString line = core::joinPath(source, masks) + (subFolders ? QStringLiteral(" /s") : QString());
  resetFileDetails();
  jobFiles_ = jobBytes_ = 0;
  JobResult result;
  const QString folder = QFileInfo(archivePath).absolutePath();
  // A folder that cannot be made clears RunFlag, so the job loop ends after this job and the
  // message becomes the run's stop reason.
  if (!core::makeOwnerOnlyPath(folder)) {
    const QString message = text(66) + QStringLiteral(": ") + folder;
    host_.showMessage(core::DialogIcon::Error, message);
    addLine(message);
    // The run ends after this job, and says why.
    control_.RunFlag = false;
    outcome_.stopReason = message;
    host_.setAbortEnabled(false);
    result.reason = message;
    return result;
  }
  // Volumes of an archive that a crash cut short would fill the destination.
  core::removeAbandonedTemporaries(folder);
  // A run earlier in the same minute left an archive of this name. The engine
  // replaces it only with a complete archive, but one with no file is removed
  // below: a second name for it brings it back then. The archive keeps its
  // own name all the while, so no crash leaves it under another.
  const QString earlier = archivePath + QStringLiteral(".earlier");
  // A hard link keeps an existing archive of the same minute under a second name. It is made only
  // when there is no such name yet; if the link fails, the archive is simply not kept.
  const bool keptEarlier =
      QFileInfo(archivePath).isFile() && !QFile::exists(earlier) &&
      ::link(QFile::encodeName(archivePath).constData(), QFile::encodeName(earlier).constData()) == 0;
  bool ok = false;
  QString failure;
  try {
    // Failure arrives as either a false return or an ArchiveError; both end up in `failure`.
    ok = engine_.Backup({line.toStdString()}, archivePath.toStdString());
    if (!ok) failure = QString::fromStdString(engine_.ErrorMessage());
  } catch (const archive::ArchiveError& e) {
    failure = QString::fromStdString(e.what());
    addLine(failure);
  }
  if (ok) {
    jobFiles_ = engine_.FilesDone();
    jobBytes_ = engine_.TotalBytes();
    // An archive with no files is deleted, but it still counts as kept.
    result.kind = jobFiles_ == 0 ? JobResult::NothingStored : JobResult::Stored;
    if (jobFiles_ == 0) {
      addLine(text(259));
      deleteArchive(archivePath);
    }
  } else {
    // With no message, a cleared RunFlag means the run was aborted.
    if (failure.isEmpty()) failure = control_.RunFlag ? QStringLiteral("unknown error") : text(84);
    result.reason = text(385) + QLatin1Char(' ') + archivePath + QStringLiteral(" (") + failure + QLatin1Char(')');
    // Nothing to remove: a failed archive never takes its name.
    addLine(text(67));
    addLine(result.reason);
  }
  if (keptEarlier) {
    // When the new archive had no files, it was removed above, and the rename puts the earlier one
    // back under its name. In every other case the extra link is dropped.
    if (result.kind == JobResult::NothingStored) {
      QFile::rename(earlier, archivePath);
    } else {
      QFile::remove(earlier);
    }
  }
  return result;
}

// Waits while any running job's destination already has continuation volumes for `start_`'s
// minute. It pumps events and checks every 100 ms, and at each new minute moves `start_` there and
// checks again. For example, a start at 10:15:40 that is taken is retried at 10:16. An abort ends
// the wait.
void DiskBackupRun::waitForFreeMinute() {
  const core::Table& jobs = data_.diskJobs;
  const auto taken = [&] {
    for (int row = 1; row < jobs.rowCount(); ++row) {
      if (rowRuns(jobs, row) && continuationVolumesTaken(jobs.cell(row, col::Destination).trimmed(), start_)) {
        return true;
      }
    }
    return false;
  };
  if (!taken()) return;
  const QString waiting = text(387) + QLatin1Char(' ') + QLocale::c().toString(start_, QStringLiteral("HH:mm"));
  addLine(waiting);
  host_.setDetail(DetailField::Status, waiting);
  const auto minuteOf = [](const QDateTime& t) {
    // Drops seconds and milliseconds, so only a change of minute counts.
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute()));
  };
  while (control_.RunFlag) {
    host_.pumpMessages();
    const QDateTime now = core::currentDateTime();
    if (minuteOf(now) != minuteOf(start_)) {
      start_ = now;
      if (!taken()) return;
    }
    QThread::msleep(kWaitStepMs);
  }
}

void DiskBackupRun::deleteArchive(const QString& archivePath) {
  // Only the first volume: an archive without files fits in one.
  QFile::remove(archivePath);
}

void DiskBackupRun::abort() {
  // The run is marked aborted only while a disk run is busy, but the flag and the engine are
  // stopped in any case.
  if (host_.runBusy(core::RunKind::DiskRun)) outcome_.aborted = true;
  control_.RunFlag = false;
  engine_.Abort();
  host_.setDetail(DetailField::Status, QStringLiteral("Aborting..."));
  host_.pumpMessages();
}

void DiskBackupRun::BackupFile1Progress(const std::string& filename, int percent, bool& goOn) {
  const QString path = QString::fromStdString(filename);
  const QString name = core::fileNamePart(path).trimmed();
  // Names that start with "FID" and end with "tmp" are neither shown nor listed.
  const bool fileIdList = name.startsWith(QLatin1String("FID")) && name.endsWith(QLatin1String("tmp"));
  if (!name.isEmpty() && !fileIdList) {
    host_.setDetail(DetailField::CurrentFile, name);
    host_.pumpMessages();
    // A path is listed once for each run of consecutive calls with it; the file number counts up
    // across the job.
    if (data_.settings.reportsFileDetails && path != lastListed_) {
      addLine(report::fileDetailLine(++fileNumber_, path));
      lastListed_ = path;
    }
  }
  // The engine learns here whether to go on, which is how an abort reaches it between files.
  goOn = control_.RunFlag;
  if (!control_.RunFlag) engine_.Abort();
  // Stored bytes are the earlier jobs' total plus what the engine has done in this job.
  host_.setStoredBytes(bytesBeforeJob_ + engine_.BytesDone());
  host_.setProgress(-1, percent);
  host_.setDetail(DetailField::Time, elapsed());
  host_.pumpMessages();
}

void DiskBackupRun::BackupFile1Counter(int64_t dirCount, int64_t fileCount, const std::string& dir) {
  host_.setDetail(DetailField::Time, elapsed());
  const QString files = QStringLiteral("File # ") + QString::number(fileCount);
  // "-1", "-2" and "-3" in `dir` are phase markers; anything else is a folder being scanned.
  if (dir == "-2") {
    host_.setDetail(DetailField::Status, QStringLiteral("Compressing..."));
    host_.setStatusPane(0, files);
  } else if (dir == "-3") {
    host_.setDetail(DetailField::Status, QStringLiteral("Set flag..."));
    host_.setStatusPane(0, files);
  } else if (dir == "-1") {
    host_.setDetail(DetailField::Status, QStringLiteral("Parsing list..."));
    host_.setStatusPane(0, files);
  } else {
    host_.setStatusPane(0, QStringLiteral("Dirs: %1, files: %2").arg(dirCount).arg(fileCount));
    host_.setDetail(DetailField::Status, QStringLiteral("Scanning files..."));
    host_.setDetail(DetailField::CurrentFile, QString::fromStdString(dir));
  }
  host_.pumpMessages();
}

void DiskBackupRun::BackupFile1NeedDisk(uint16_t diskId, bool& goOn) {
  // Only floppy-sized volumes ask for a disk; any other destination always goes on.
  if (engine_.MaxSize != kFloppyVolumeSize) {
    goOn = true;
    return;
  }
  goOn = host_.dialogs().ask(core::DialogIcon::Question,
                             QStringLiteral("Please insert disk %1 and click OK to continue").arg(diskId),
                             core::kButtonOk | core::kButtonCancel) == core::kButtonOk;
}

void DiskBackupRun::BackupFile1Error(int error, const std::string& errorText) {
  // The engine's own message is preferred, and `errorText` is used only when that message is
  // empty.
  const std::string& detailed = engine_.ErrorMessage();
  const QString line = text(118) + QLatin1Char(' ') + QString::number(error) + QStringLiteral(": ") +
                       QString::fromStdString(detailed.empty() ? errorText : detailed);
  host_.showMessage(core::DialogIcon::Error, line);
  addLine(line);
}

}  // namespace arkwell::disk
