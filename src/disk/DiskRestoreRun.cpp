/*
 * Restores files from one disk archive through the shared engine and writes the run into the
 * host's report. restore() builds a per-target count of the chosen files, sets the engine up and
 * starts it. The engine then calls back once per file: BackupFile1RestoreFile decides,
 * BackupFile1FileRestored counts, and BackupFile1NeedDisk supplies the volumes. Progress and error
 * events go to the DiskBackupRun, so the two runs share file numbering and the clock. begin()
 * locks the run and marks it busy; restore() ends with end(), and cancel() releases the lock when
 * no restore follows.
 */
#include "disk/DiskRestoreRun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>

#include "archive/ArchiveFormat.h"
#include "archive/RestoreTarget.h"
#include "core/Clock.h"
#include "core/PathJoin.h"
#include "disk/ReplaceTest.h"
#include "platform/FileAttributes.h"
#include "report/RunReport.h"
#include "text/TextTable.h"

namespace arkwell::disk {

namespace {

using core::DetailField;

}  // namespace

DiskRestoreRun::DiskRestoreRun(core::RunHost& host, core::ProgramData& data, archive::TBackupFile& backupFile,
                               RunControl& control, DiskBackupRun& backupRun)
    : host_(host), data_(data), engine_(backupFile), control_(control), backupRun_(backupRun) {}

QString DiskRestoreRun::text(int number) const {
  return host_.texts().text(number);
}

void DiskRestoreRun::addLine(const QString& line) {
  host_.report().AddReportLine(line);
}

// selection_ is keyed by the paths built here. Those keys are matched exactly against the names
// the engine passes to BackupFile1RestoreFile. Restoring to the original path passes an empty
// folder to restoreTarget.
QString DiskRestoreRun::targetPath(const QString& storedPath, const RestoreChoice& choice) {
  const archive::RestoreTarget target =
      archive::restoreTarget(storedPath.toStdString(),
                             choice.originalPath ? std::string() : choice.folder.toStdString(), choice.keepStructure);
  return QString::fromStdString(target.path);
}

// lockRun here is paired with releaseRun in end(). RunFlag and finishedEarly_ start fresh for each
// run.
void DiskRestoreRun::begin() {
  attachHandlers();
  finishedEarly_ = false;
  control_.RunFlag = true;
  host_.lockRun();
  host_.setRunBusy(core::RunKind::DiskRestore, true);
}

void DiskRestoreRun::attachHandlers() {
  // StelBackupFileIn clears every handler, so the handlers must be attached after it, never
  // before.
  StelBackupFileIn(engine_, QStringLiteral("DR"));
  engine_.OnProgress = [this](archive::TBackupFile&, const std::string& f, int p, bool& goOn) {
    backupRun_.BackupFile1Progress(f, p, goOn);
  };
  engine_.OnError = [this](archive::TBackupFile&, int e, const std::string& t) { backupRun_.BackupFile1Error(e, t); };
  engine_.OnNeedDisk = [this](archive::TBackupFile&, uint16_t disk, bool& goOn) { BackupFile1NeedDisk(disk, goOn); };
  engine_.OnRestoreFile = [this](archive::TBackupFile&, std::string& f, int32_t, bool& doRestore) {
    BackupFile1RestoreFile(f, doRestore);
  };
  engine_.OnFileRestored = [this](archive::TBackupFile&, std::string& f, int) { BackupFile1FileRestored(f); };
}

// Returns nullopt when the engine throws ArchiveError.
std::optional<ArchiveListing> DiskRestoreRun::readListing(const QString& archivePath) {
  std::vector<std::string> lines;
  std::string title;
  try {
    engine_.ReadArchiveInfo(archivePath.toStdString(), &lines, title);
  } catch (const archive::ArchiveError&) {
    return std::nullopt;  // the error handler has shown it
  }
  ArchiveListing listing;
  listing.title = QString::fromStdString(title);
  for (const std::string& line : lines) {
    // Linux names may hold tabs: the shared parser cuts at the last one.
    const auto entry = archive::format::parseFileListLine(line);
    // When a line does not parse, the text before its last tab is kept. A line with no tab at all
    // is kept whole, because rfind returns npos.
    listing.storedPaths << QString::fromStdString(entry ? entry->path : line.substr(0, line.rfind('\t')));
  }
  return listing;
}

void DiskRestoreRun::end() {
  host_.setRunBusy(core::RunKind::DiskRestore, false);
  host_.releaseRun();
}

void DiskRestoreRun::cancel() {
  end();
}

// selection_ counts how many chosen files map to each target. Two chosen files with the same
// target start at 2. Each take lowers the count, and the entry is erased when it reaches zero.
bool DiskRestoreRun::selectionTake(const QString& target) {
  // Exact: Linux names differ by letter case alone.
  const auto found = selection_.find(target);
  if (found == selection_.end()) return false;
  if (--found.value() == 0) selection_.erase(found);
  return true;
}

bool DiskRestoreRun::restore(const QString& archivePath, const QString& titleField, const RestoreChoice& choice) {
  // The start time is used only for the Time detail at the end.
  const QDateTime start = core::currentDateTime();
  archivePath_ = archivePath;
  selection_.clear();
  host_.report().StartReport();
  host_.setAbortEnabled(true);
  host_.setDetail(DetailField::Action, QStringLiteral("Restore"));
  host_.setDetail(DetailField::ToFrom, QStringLiteral("Disk"));
  for (DetailField field :
       {DetailField::JobsDone, DetailField::TotalFiles, DetailField::TotalBytes, DetailField::Result}) {
    host_.setDetail(field, QStringLiteral("-"));
  }
  host_.setDetail(DetailField::Time, QStringLiteral("00:00:00"));
  backupRun_.resetFileDetails();
  backupRun_.restartClock();
  addLine(text(94) + QLatin1Char(' ') + titleField);
  addLine(text(95) + QLatin1Char(' ') + archivePath);
  addLine(text(96) + QLatin1Char(' ') + choice.methodCaption);
  restored = skipped = failed = 0;

  // SelectionState is 0 when no file is chosen and 3 when all are chosen. Otherwise it is 1 when
  // at most half are chosen (the list holds the chosen files) and 2 when more are chosen (the list
  // holds the unchosen ones). With a total of 9: chosen 4 gives 9/2 = 4 ≥ 4, so 1; chosen 5 gives
  // 2; chosen 9 gives 3.
  SelectionState = 0;
  if (choice.chosen > 0) SelectionState = choice.total / 2 >= choice.chosen ? 1 : 2;
  if (choice.chosen > 0 && choice.chosen == choice.total) SelectionState = 3;
  if (SelectionState == 1 || SelectionState == 2) {
    // Only the smaller side of the choice is put into selection_.
    const bool listChecked = SelectionState == 1;
    for (int i = 0; i < choice.files.size(); ++i) {
      if (choice.files[i].checked != listChecked) continue;
      host_.setStatusPane(0, QStringLiteral("Finding file... %1").arg(i));
      ++selection_[targetPath(choice.files[i].storedPath, choice)];
    }
  }
  host_.setDetail(DetailField::TotalFiles, QString::number(choice.chosen));
  host_.setDetail(DetailField::Mode, choice.methodCaption);
  for (DetailField field : {DetailField::CurrentBackup, DetailField::Status, DetailField::CurrentFile}) {
    host_.setDetail(field, QStringLiteral("-"));
  }
  askEachFile_ = choice.method == kAskEachFile;
  const QString folder = choice.originalPath ? QString() : choice.folder;
  targetFolder_ = folder.toStdString();
  // A fresh link check is made for each restore.
  linkCheck_ = archive::LinkFreeCheck{};
  // Set again right before the restore: nothing that ran meanwhile may have
  // left the engine set up for other work.
  attachHandlers();
  engine_.RestoreMode = restoreMode(choice.method);
  engine_.RestoreFullPath = choice.keepStructure;
  host_.setStatusPane(0, QStringLiteral("Restoring... "));
  host_.setDetail(DetailField::CurrentBackup, QFileInfo(archivePath).fileName());

  // An ArchiveError thrown during the restore is written to the report and leaves ok false.
  bool ok = false;
  try {
    ok = engine_.Restore(archivePath.toStdString(), folder.toStdString());
  } catch (const archive::ArchiveError& e) {
    addLine(QString::fromStdString(e.what()));
  }
  QString outcome;
  QString result;
  // finishedEarly_ counts as success. It is set when state 1 aborts the engine on purpose because
  // every chosen file has already been restored.
  if (ok || finishedEarly_) {
    result =
        text(98) + QStringLiteral(", ") + QString::number(restored) + QLatin1Char(' ') + text(99) + QLatin1Char('.');
    outcome = text(97);
  } else {
    result = text(102) + QLatin1Char(' ') + text(101);
    outcome = text(101);
  }
  host_.setDetail(DetailField::CurrentFile, QStringLiteral("-"));
  host_.setDetail(DetailField::Result, result);
  for (const std::string& refused : engine_.RefusedFiles()) {
    addLine(QStringLiteral("Not restored: ") + QString::fromStdString(refused));
  }
  for (const std::string& damaged : engine_.FailedFiles()) {
    addLine(QStringLiteral("Damaged, not restored: ") + QString::fromStdString(damaged));
  }
  addLine(text(104) + QLatin1Char(' ') + QString::number(choice.total));
  addLine(text(105) + QLatin1Char(' ') + QString::number(choice.chosen));
  addLine(text(106) + QLatin1Char(' ') + QString::number(restored));
  addLine(text(107) + QLatin1Char(' ') + QString::number(skipped));
  addLine(text(108) + QLatin1Char(' ') + QString::number(failed));
  addLine(text(109) + QLatin1Char(' ') + outcome);
  addLine(text(110));
  host_.EndReport();
  host_.setAbortEnabled(false);
  host_.setDetail(DetailField::Time, core::elapsedSince(start));
  selection_.clear();
  end();
  return ok || finishedEarly_;
}

// doRestore arrives holding the reader's decision. The handler can only narrow that decision,
// because the final value is ANDed with it. memoReadOnly_ is reset for each file and carries over
// to BackupFile1FileRestored.
void DiskRestoreRun::BackupFile1RestoreFile(std::string& filename, bool& doRestore) {
  const QString target = QString::fromStdString(filename);
  memoReadOnly_ = false;
  const bool readerDecision = doRestore;
  host_.setDetail(DetailField::CurrentFile, QStringLiteral("Scanning for files..."));
  host_.pumpMessages();
  doRestore = false;
  switch (SelectionState) {
    case 1:
      // The abort happens at the first file that comes after the list is used up, not at the
      // moment of the last take.
      if (!selection_.isEmpty() && selectionTake(target)) {
        doRestore = true;
        host_.setStatusPane(0, core::fileNamePart(target));
      }
      if (selection_.isEmpty() && !doRestore) {
        finishedEarly_ = true;
        engine_.Abort();
        host_.setStatusPane(0, QStringLiteral("Finished"));
      }
      break;
    case 2:
      // Each unchosen file is skipped once. When all of them have been seen, the state switches to
      // 3 and later files are not looked up.
      doRestore = !selectionTake(target);
      if (doRestore) host_.setStatusPane(0, core::fileNamePart(target));
      if (selection_.isEmpty()) SelectionState = 3;
      break;
    case 3:
      doRestore = true;
      host_.setStatusPane(0, core::fileNamePart(target));
      break;
    // In state 0 nothing is restored.
    default: break;
  }
  // A link planted below the target folder leads outside it: nothing there is
  // looked at, re-moded or renamed (the reader refuses the file and names it).
  struct stat st {};
  // lstat does not follow a link, so a link in the target's place is seen as the link itself.
  const bool exists = doRestore && ::lstat(filename.c_str(), &st) == 0;
  // This branch returns before the read-only check, the question and the replace test. The file is
  // still refused unless the reader agreed.
  if (doRestore && ((exists && S_ISLNK(st.st_mode)) || !linkCheck_.reachable(filename, targetFolder_))) {
    doRestore = doRestore && readerDecision;
    return;
  }
  if (doRestore) {
    // The read-only flag is remembered so it can be cleared before the write and set again after
    // it.
    if (exists) memoReadOnly_ = platform::isReadOnly(filename);
    if (askEachFile_) {
      const int answer = host_.dialogs().ask(
          core::DialogIcon::Question, text(113) + QStringLiteral(": ") + target + QStringLiteral("\n\r") + text(114),
          core::kButtonYes | core::kButtonNo | core::kButtonCancel);
      host_.pumpMessages();
      if (answer == core::kButtonNo) {
        doRestore = false;
        ++skipped;
      } else if (answer != core::kButtonYes) {
        doRestore = false;
        engine_.Abort();
      }
    }
    if (doRestore && exists) {
      switch (replaceTest(target)) {
        case ReplaceTest::Free: break;
        // A refused replacement is counted neither as skipped nor as failed.
        case ReplaceTest::Refused: doRestore = false; break;
        case ReplaceTest::Failed:
          doRestore = false;
          ++failed;
          addLine(text(115) + QLatin1Char(' ') + target);
          break;
      }
    }
  }
  doRestore = doRestore && readerDecision;
  if (doRestore) {
    // The read-only flag is cleared so the engine can overwrite the existing file.
    if (memoReadOnly_) platform::setReadOnly(filename, false);
    host_.pumpMessages();
    host_.setDetail(DetailField::CurrentFile, core::fileNamePart(target));
  }
}

void DiskRestoreRun::BackupFile1FileRestored(const std::string& filename) {
  // restored is counted here, once for each file the engine reports as written.
  if (memoReadOnly_) platform::setReadOnly(filename, true);
  host_.pumpMessages();
  ++restored;
}

void DiskRestoreRun::BackupFile1NeedDisk(uint16_t diskId, bool& goOn) {
  const QString volume = QString::fromStdString(archive::format::volumeFileName(archivePath_.toStdString(), diskId));
  // A volume already in the archive's folder is used without asking.
  if (QFileInfo(volume).isFile()) {
    goOn = true;  // beside the first one: no question
    return;
  }
  // Missing: ask for it, so a restore never waits on it for ever; from the
  // command line there is no one to ask.
  if (host_.commandLineMode()) {
    goOn = false;
    return;
  }
  goOn = host_.dialogs().ask(core::DialogIcon::Question,
                             QStringLiteral("Please insert disk %1 and click OK to continue").arg(diskId) +
                                 QStringLiteral("\n") + volume,
                             core::kButtonOk | core::kButtonCancel) == core::kButtonOk;
}

archive::TRestoreMode DiskRestoreRun::restoreMode(int method) {
  constexpr archive::TRestoreMode kModes[] = {archive::rmAll,   archive::rmExisting,    archive::rmExistingNewer,
                                              archive::rmNewer, archive::rmNoOverwrite, archive::rmAll};
  // The method indexes the table. A negative method clamps to 0 (rmAll), and anything above
  // kAskEachFile is treated as kAskEachFile.
  return kModes[std::clamp(method, 0, kAskEachFile)];
}

}  // namespace arkwell::disk
