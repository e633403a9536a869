#include "ftp/FtpBackupRun.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

#include "core/Clock.h"
#include "core/CoreError.h"
#include "core/FolderRoutines.h"
#include "core/JobTableLayouts.h"
#include "core/PathJoin.h"
#include "core/Paths.h"
#include "core/RunPause.h"
#include "core/TableFile.h"
#include "core/TextRoutines.h"
#include "disk/DiskBackupRun.h"
#include "ftp/FileList.h"
#include "ftp/RemoteSets.h"
#include "platform/FileAttributes.h"
#include "platform/FileMask.h"
#include "report/RunReport.h"
#include "text/TextTable.h"

namespace arkwell::ftp {

namespace {

using core::DetailField;
namespace col = core::ftp_column;
namespace fl = flk_column;

constexpr int kFolderPauseMs = 100;
// A long scan lets the window answer every so many files.
constexpr int kFilesPerPump = 1024;
const QString kArchiveExtension = QStringLiteral(".KBF");

struct FlagText {
  int flag;
  const char* text;
};
constexpr FlagText kFlagTexts[] = {
    {kNoJobsDefined, "No backups defined "},
    {kNoActiveJobs, "No active backups "},
    {kCannotEmptyTemp, "Cannot empty tempdir "},
    {kCannotCompress, "Cannot compress files "},
    {kCannotConnect, "Cannot connect to any FTP-server "},
    {kCannotSend, "Cannot send files "},
    {kCannotRemoveOld, "Cannot remove old backups "},
};

bool isYes(const QString& cell) {
  return cell == QLatin1String("Y");
}

}  // namespace

QString flagsText(int flags) {
  QString result = QStringLiteral("Error: ");
  for (const FlagText& f : kFlagTexts) {
    if (flags & f.flag) result += QLatin1String(f.text);
  }
  return result;
}

QStringList FtpRunOutcome::problems() const {
  QStringList result = refusedJobs;
  if (flags != 0) result << flagsText(flags).trimmed();
  if (aborted) result << QStringLiteral("aborted");
  return result;
}

FtpBackupRun::FtpBackupRun(core::RunHost& host, core::ProgramData& data, archive::TBackupFile& engine,
                           FtpClient& client)
    : pause([this](int ms) { core::pauseWithEvents(host_, ms); }),
      host_(host),
      data_(data),
      engine_(engine),
      client_(client) {}

QString FtpBackupRun::text(int number) const {
  return host_.texts().text(number);
}

void FtpBackupRun::addLine(const QString& line) {
  host_.report().AddReportLine(line);
}

QString FtpBackupRun::elapsed() const {
  return core::elapsedText(clock_.isValid() ? clock_.elapsed() : 0);
}

void FtpBackupRun::abort() {
  abort_ = true;
  engine_.Abort();
  client_.abort();  // also a connect or a command still to come
}

void FtpBackupRun::addRunHeading(bool full) {
  addLine(text(230) + QLatin1Char(' ') +
          QLocale().toString(core::currentDateTime(), QStringLiteral("dddd dd-MM-yyyy HH:mm")));
  addLine(text(full ? 76 : 77));
  // The run's title, as the disk run shows 257/258 (the mode label is the
  // restore method's).
  host_.setDetail(DetailField::Action, text(full ? 269 : 270));
}

void FtpBackupRun::runWithReport(bool full) {
  if (host_.runBusy(core::RunKind::FtpRun)) return;
  // Both kinds share the archive engine with a running immediate backup.
  if (host_.runBusy(core::RunKind::ImmediateRun)) return;
  host_.SaveAllSettings();
  if (handToAgent && handToAgent(full)) return;
  host_.setRunBusy(core::RunKind::FtpRun, true);
  host_.report().StartReport();
  addRunHeading(full);
  abort_ = false;
  full_ = full;
  host_.setAbortEnabled(true);
  StartFTPBackup();
  host_.EndReport();
  host_.setAbortEnabled(false);
  host_.setRunBusy(core::RunKind::FtpRun, false);
}

bool FtpBackupRun::runInBatch(bool full) {
  if (host_.runBusy(core::RunKind::FtpRun)) return false;
  host_.setRunBusy(core::RunKind::FtpRun, true);
  addRunHeading(full);
  abort_ = false;
  full_ = full;
  host_.setAbortEnabled(true);
  StartFTPBackup();
  host_.setAbortEnabled(false);
  host_.setRunBusy(core::RunKind::FtpRun, false);
  return true;
}

void FtpBackupRun::StartFTPBackup() {
  outcome_ = {};
  outcome_.started = true;
  client_.clearTrace();
  host_.startRunAnimation(QStringLiteral("Arkwell Backup ") + text(62));
  const core::Table& jobs = data_.ftpJobs;
  int activeJobs = 0;
  if (jobs.dataRowCount() == 0) {
    outcome_.flags |= kNoJobsDefined;
    host_.setDetail(DetailField::Action, QStringLiteral("No backups defined"));
  } else {
    for (int row = 1; row < jobs.rowCount(); ++row) activeJobs += isYes(jobs.cell(row, col::Active)) ? 1 : 0;
    if (activeJobs == 0) {
      outcome_.flags |= kNoActiveJobs;
      host_.setDetail(DetailField::Action, QStringLiteral("No active backups"));
    }
  }
  bool locked = false;
  start_ = core::currentDateTime();
  if (outcome_.flags == 0) {
    clock_.start();
    totalFiles_ = totalBytes_ = 0;
    fileNumber_ = 0;
    lastListed_.clear();
    jobsDone_ = 0;
    for (DetailField f : {DetailField::ToFrom, DetailField::Mode, DetailField::CurrentBackup, DetailField::Status,
                          DetailField::CurrentFile, DetailField::Result}) {
      host_.setDetail(f, QStringLiteral("-"));
    }
    host_.setDetail(DetailField::JobsDone, QStringLiteral("0/%1").arg(activeJobs));
    host_.setDetail(DetailField::TotalFiles, QStringLiteral("0"));
    host_.setDetail(DetailField::TotalBytes, QStringLiteral("0 kB"));
    host_.setDetail(DetailField::Time, QStringLiteral("00:00:00"));
    host_.setProgress(0, 0);
    host_.lockRun();
    locked = true;
  }
  const QString setName = SetFolderName(full_, start_);
  QHash<QString, QString> jobFolders;  // job folder -> the job that took it
  for (int row = 1; row < jobs.rowCount() && outcome_.flags == 0; ++row) {
    if (!isYes(jobs.cell(row, col::Active))) continue;
    if (abort_) break;
    const QString name = jobs.cell(row, col::Name);
    const QString folder = core::SanitizeName(name);
    if (jobFolders.contains(folder.toLower())) {
      // Two jobs in one folder would mix their sets and file lists.
      const QString line =
          QStringLiteral("FTP job \"%1\" left out: its folder and file list \"%2\" are those of job \"%3\"")
              .arg(name, fileListName(name), jobFolders.value(folder.toLower()));
      addLine(line);
      outcome_.refusedJobs << line;
      continue;
    }
    jobFolders.insert(folder.toLower(), name);
    runJob(row, setName, activeJobs);
  }
  outcome_.aborted = abort_;
  if (outcome_.flags != 0) {
    const QString error = flagsText(outcome_.flags);
    addLine(error);
    host_.showMessage(core::DialogIcon::Error, text(281));
    host_.setDetail(DetailField::Action, error);
  } else {
    host_.setDetail(DetailField::Time, elapsed());
    host_.setDetail(DetailField::Action, abort_ ? QStringLiteral("Aborted.") : QStringLiteral("Done."));
  }
  closingLines();
  host_.stopRunAnimation();
  if (locked) host_.releaseRun();
}

void FtpBackupRun::closingLines() {
  addLine(QString());
  addLine(QStringLiteral("Totals:"));
  QString result;
  if (abort_) {
    addLine(QStringLiteral("Aborted"));
    result = QStringLiteral("Aborted.");
  } else if (outcome_.flags != 0 || !outcome_.refusedJobs.isEmpty()) {
    result = text(230) + QLatin1Char(' ') + text(101);
    addLine(result);
  } else {
    const QString megabytes = QString::asprintf("%8.1f", static_cast<double>(totalBytes_) / 1024.0 / 1024.0).trimmed();
    result = text(82) + QStringLiteral(", ") + QString::number(totalFiles_) + QLatin1Char(' ') + text(83) +
             QStringLiteral(", ca. ") + megabytes + QStringLiteral(" MB.");
    addLine(result);
  }
  host_.setDetail(DetailField::Result, result);
  addLine(QString());
  addLine(text(85) + QLatin1Char(' ') + core::currentDateTime().toString(QStringLiteral("dd-MM-yyyy HH:mm")));
  addLine(QString(37, QLatin1Char('-')));
  addLine(QStringLiteral(" "));
}

void FtpBackupRun::runJob(int row, const QString& setName, int activeJobs) {
  core::Table& jobs = data_.ftpJobs;
  const QString temp = core::TFenP.TempFolder;
  if (!core::EmptyDirectory(temp)) {
    outcome_.flags |= kCannotEmptyTemp;
    addLine(QStringLiteral("Cannot empty the temporary folder ") + temp);
    return;
  }
  const QString name = jobs.cell(row, col::Name);
  ++jobsDone_;
  host_.setProgress(std::min(100, (jobsDone_ - 1) * 100 / std::max(1, activeJobs) + 100 / (3 * activeJobs)), -1);
  host_.setDetail(DetailField::Action, text(275));
  host_.setDetail(DetailField::JobsDone, QStringLiteral("%1/%2").arg(jobsDone_).arg(activeJobs));
  host_.setDetail(DetailField::CurrentBackup, name.trimmed());

  const QString listPath = core::joinPath(core::TFenP.DataFolder, fileListName(name));
  const QString stampsPath = core::joinPath(core::TFenP.DataFolder, FileStamps::fileName(name));
  core::Table list = emptyFileList();
  recorded_.reset();
  found_.clear();
  if (!full_ && QFileInfo::exists(listPath)) {
    try {
      core::Table loaded;
      const FileListRead read = readFileList(listPath, loaded, false, maxFiles, [this] { host_.pumpMessages(); });
      if (read == FileListRead::TooLong) {
        // Without the list every file is taken, which loses nothing.
        addLine(text(434) + QStringLiteral(" (%1): %2").arg(maxFiles).arg(listPath));
      } else if (read == FileListRead::Read) {
        list = std::move(loaded);
        try {
          recorded_ = FileStamps::load(stampsPath);
        } catch (const core::CoreError& e) {
          // Stamps that cannot be read prove nothing: every file is taken.
          addLine(e.message());
          recorded_ = FileStamps();
        }
      }
    } catch (const core::CoreError& e) {
      // Without the list every file is taken, which loses nothing.
      addLine(e.message());
    }
  } else {
    try {
      core::saveTableFile(listPath, list);
      QFile::remove(stampsPath);
    } catch (const core::CoreError& e) {
      addLine(e.message());
    }
  }
  setFileListTitles(list);
  // The stored list holds no time of this run: whatever stands there is no
  // file found now.
  for (int r = 1; r < list.rowCount(); ++r) list.setCell(r, fl::Now, QString());
  ScanLocalDir(list, jobs.cell(row, col::Source).trimmed(), jobs.cell(row, col::Mask),
               isYes(jobs.cell(row, col::SubDirs)));
  host_.setDetail(DetailField::Time, elapsed());
  if (tooManyFiles_) {
    // Its sets could not be restored: said, and left for the user to split.
    const QString line = text(433) + QStringLiteral(" (%1): %2").arg(maxFiles).arg(name);
    addLine(line);
    outcome_.refusedJobs << line;
    host_.setProgress(jobsDone_ * 100 / std::max(1, activeJobs), -1);
    return;
  }
  {
    // Rows of files that are gone, in one pass (a long list has many).
    QList<QStringList> kept;
    kept.reserve(list.rowCount());
    for (int r = 0; r < list.rowCount(); ++r) {
      if (r == 0 || (!list.cell(r, fl::Now).isEmpty() && !list.cell(r, fl::FQFN).trimmed().isEmpty()))
        kept.append(list.row(r));
    }
    list = core::Table(std::move(kept));
  }
  int64_t files = 0;
  int64_t bytes = 0;
  bool jobRefused = false;
  for (int r = 1; r < list.rowCount(); ++r) {
    const bool changed = isChanged(list, r);
    list.setCell(r, fl::Active, QLatin1String(changed ? "Y" : "N"));
    if (changed) {
      ++files;
      bytes += list.cell(r, fl::Size).toLongLong();
    }
  }
  if (files > 0) {
    if (!abort_) {
      archive::TBackupFile::SkippedFiles.clear();
      if (TempGridNaarArchives(list, name) < 0) outcome_.flags |= kCannotCompress;
      if (!archive::TBackupFile::SkippedFiles.empty()) {
        addLine(text(79));
        for (const std::string& path : archive::TBackupFile::SkippedFiles)
          addLine(QStringLiteral("-  ") + QString::fromStdString(path));
      }
      // The totals count what goes to the server, not what vanished meanwhile.
      files = bytes = 0;
      for (int r = 1; r < list.rowCount(); ++r) {
        if (list.cell(r, fl::Active) != QLatin1String("Y")) continue;
        ++files;
        bytes += list.cell(r, fl::Size).toLongLong();
      }
      try {
        core::saveTableFile(core::joinPath(temp, fileListName(name)), list);
      } catch (const core::CoreError& e) {
        addLine(e.message());
        outcome_.flags |= kCannotCompress;
      }
    }
    if (outcome_.flags == 0) {
      server_ = abort_ ? 0 : ConnectFirstServer();
      if (server_ == 0) {
        outcome_.flags |= kCannotConnect;
      } else {
        host_.setDetail(DetailField::ToFrom, data_.settings.ftpServers[server_ - 1].name);
        host_.setDetail(DetailField::Action, text(276));
        client_.disconnect();
        // One connection serves the uploads while they succeed; a failed
        // attempt ends it and the next attempt starts with a fresh one.
        int failed = 0;
        bool inSet = false;
        setMade_ = false;
        setTaken_ = false;
        while (CountTempFiles() > 0 && !abort_ && failed < kUploadAttempts) {
          if (!inSet) inSet = ConnectServer(server_) && EnterSetFolder(name, setName);
          if (setTaken_) break;
          if (inSet && UploadNextArchive(list)) {
            failed = 0;
            continue;
          }
          if (abort_ || outcome_.flags != 0) break;
          ++failed;
          addLine(QStringLiteral("Upload attempt %1 failed: %2").arg(failed).arg(client_.lastError()));
          client_.disconnect();
          inSet = false;
        }
        if (setTaken_) {
          // Another run of this minute made the set: sending into it would
          // replace that run's file list. The files are offered again next time.
          const QString line = QStringLiteral("FTP job \"%1\" not sent: the set %2 on %3 was made by another run")
                                   .arg(name, setName, data_.settings.ftpServers[server_ - 1].name);
          addLine(line);
          outcome_.refusedJobs << line;
          jobRefused = true;
        }
        client_.disconnect();
        if (failed >= kUploadAttempts) outcome_.flags |= kCannotSend;
      }
    }
    if (outcome_.flags == 0 && !abort_ && !jobRefused) {
      if (ConnectServer(server_)) {
        host_.setDetail(DetailField::Action, text(277));
        const core::Settings& s = data_.settings;
        QString error;
        if (!client_.changeDir(core::SanitizeName(name))) {
          error = client_.lastError();
        } else if (!RemoveOldSets(client_, fileListName(name), core::currentDateTime(), s.ftpMaxDays, s.ftpMinKeep,
                                  pause, error)) {
          // error says which set
        }
        if (!error.isEmpty() && !abort_) {
          outcome_.flags |= kCannotRemoveOld;
          addLine(error);
        }
      } else if (!abort_) {
        outcome_.flags |= kCannotRemoveOld;
        addLine(client_.lastError());
      }
      client_.disconnect();
    }
  }
  if (outcome_.flags == 0 && !abort_ && !jobRefused) {
    FileStamps stamps;
    for (int r = 1; r < list.rowCount(); ++r) {
      const QString path = list.cell(r, fl::FQFN);
      // No stamp (the next run takes the file again) for a file that
      // vanished while it was being stored, and for one whose time a later
      // save could repeat.
      const std::optional<FileStamp> stamp = found_.find(path);
      if (stamp && !platform::timeMayRepeat(stamp->modifiedNs, scanFromNs_, platform::realTimeNs()))
        stamps.set(path, *stamp);
      list.setCell(r, fl::Last, list.cell(r, fl::Now));
      list.setCell(r, fl::Now, QString());
    }
    try {
      core::saveTableFile(listPath, list);
      // After the list: stamps older than the list are never wrong (a file
      // differs from them at most once more than it must).
      stamps.save(stampsPath);
    } catch (const core::CoreError& e) {
      addLine(e.message());
    }
  }
  jobs.setCell(row, col::Last, start_.toString(QStringLiteral("dd-MM-yyyy HH:mm")));
  totalFiles_ += files;
  totalBytes_ += bytes;
  host_.setStoredBytes(totalBytes_);
  host_.setDetail(DetailField::TotalFiles, QString::number(totalFiles_));
  host_.setDetail(DetailField::TotalBytes, QString::number(totalBytes_ / 1024) + QStringLiteral(" kB"));
  host_.setDetail(DetailField::Time, elapsed());
  host_.setProgress(jobsDone_ * 100 / std::max(1, activeJobs), -1);
}

bool FtpBackupRun::ConnectServer(int number) {
  if (number < 1 || number > core::Settings::kFtpServerCount) return false;
  const core::FtpServerSettings& s = data_.settings.ftpServers[number - 1];
  if (!client_.connect(endpointOf(s))) return false;
  return s.baseDir.trimmed().isEmpty() || client_.changeDir(s.baseDir.trimmed());
}

int FtpBackupRun::ConnectFirstServer() {
  host_.setDetail(DetailField::Action, QStringLiteral("Connecting to FTP-server..."));
  for (int n = 1; n <= core::Settings::kFtpServerCount && !abort_; ++n) {
    const core::FtpServerSettings& s = data_.settings.ftpServers[n - 1];
    if (!s.canBeUsed) continue;
    host_.setDetail(DetailField::ToFrom, s.name + QStringLiteral("..."));
    if (ConnectServer(n)) {
      addLine(QStringLiteral("FTP backup to ") + s.name);
      return n;
    }
    addLine(QStringLiteral("FTP server not usable: ") + client_.lastError());
    client_.disconnect();
  }
  return 0;
}

void FtpBackupRun::scanFolder(const QString& folder, const QString& mask, bool recurse) {
  const QDir dir(folder);
  if (recurse) {
    // Hidden folders are left out; links to folders are not followed.
    for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
      if (abort_ || tooManyFiles_) return;
      scanFolder(sub.filePath(), mask, recurse);
    }
  }
  const std::string masks = mask.toStdString();
  for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
    if (abort_ || tooManyFiles_) return;
    if (!file.isFile()) continue;
    if (!platform::matchesMask(file.fileName().toStdString(), masks)) continue;
    if (core::IsIgnored(data_.ignoreList, file.fileName())) continue;
    const QString path = file.filePath();
    // The time at full resolution; the list shows its minute.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (found_.size() >= maxFiles) {
      tooManyFiles_ = true;
      return;
    }
    const FileStamp stamp = stampOf(st);
    found_.set(path, stamp);
    // Found by its exact path: "a.txt" never takes the row of "a.txt_old/x".
    int row = rowsByPath_.value(path, 0);
    if (row == 0) {
      scanList_->appendRow(QStringList(fl::Count, QString()));
      row = scanList_->rowCount() - 1;
      rowsByPath_.insert(path, row);
    }
    scanList_->setCell(row, fl::FQFN, path);
    scanList_->setCell(row, fl::Size, QString::number(stamp.size));
    scanList_->setCell(row, fl::Now, listTime(stamp.modifiedNs));
    if (found_.size() % kFilesPerPump == 0) host_.pumpMessages();
  }
}

bool FtpBackupRun::isChanged(const core::Table& list, int row) const {
  const QString path = list.cell(row, fl::FQFN);
  const QString last = list.cell(row, fl::Last);
  // A list without stamps (an older program wrote it): its minutes decide,
  // any difference counting, this once.
  if (!recorded_) return list.cell(row, fl::Now) != last;
  const std::optional<FileStamp> recorded = recorded_->find(path);
  const std::optional<FileStamp> found = found_.find(path);
  // A stamp counts only beside the list it was saved with (the list's minute
  // is the stamp's); a file without one is taken.
  if (!recorded || !found || listTime(recorded->modifiedNs) != last) return true;
  return *recorded != *found;
}

void FtpBackupRun::ScanLocalDir(core::Table& list, const QString& folder, const QString& mask, bool recurse) {
  scanList_ = &list;
  tooManyFiles_ = false;
  scanFromNs_ = platform::realTimeNs();
  rowsByPath_.clear();
  for (int r = 1; r < list.rowCount(); ++r) {
    const QString path = list.cell(r, fl::FQFN);
    if (!path.isEmpty() && !rowsByPath_.contains(path)) rowsByPath_.insert(path, r);
  }
  scanFolder(core::withoutTrailingSlash(folder), mask.trimmed().isEmpty() ? QStringLiteral("*.*") : mask.trimmed(),
             recurse);
  scanList_ = nullptr;
}

int FtpBackupRun::TempGridNaarArchives(core::Table& list, const QString& jobName) {
  const QString temp = core::TFenP.TempFolder;
  core::WaitForDirectory(temp);
  core::EmptyDirectory(temp);
  host_.setDetail(DetailField::Action, QStringLiteral("Comprimeren..."));
  disk::StelBackupFileIn(engine_, QStringLiteral("FTP"));
  engine_.BackupTitle = jobName.toStdString();
  engine_.OnError = [this](archive::TBackupFile&, int error, const std::string& message) {
    BackupFile2Error(error, message);
  };
  engine_.OnProgress = [this](archive::TBackupFile&, const std::string& file, int percent, bool& goOn) {
    BackupFileFTPProgress(file, percent, goOn);
  };
  int count = 0;
  bool failed = false;
  QSet<QString> bases;  // archive names of this set without ".KBF", letter case ignored
  for (int r = 1; r < list.rowCount() && !abort_; ++r) {
    if (!isYes(list.cell(r, fl::Active))) continue;
    ++count;
    const QString path = list.cell(r, fl::FQFN);
    // Paths that differ only in characters the name cannot hold get a
    // counter, so no archive replaces another in the set.
    const QString base = core::SanitizeName(path);
    QString unique = base;
    for (int n = 2; bases.contains(unique.toLower()); ++n) unique = base + QLatin1Char('_') + QString::number(n);
    bases.insert(unique.toLower());
    const QString archiveName = unique + kArchiveExtension;
    bool ok = false;
    try {
      ok = engine_.Backup({path.toStdString()}, core::joinPath(temp, archiveName).toStdString());
    } catch (const archive::ArchiveError& e) {
      addLine(QString::fromStdString(e.what()));
    }
    if (!ok) {
      failed = true;
      if (!abort_)
        addLine(QStringLiteral("Cannot compress ") + path + QStringLiteral(": ") +
                QString::fromStdString(engine_.ErrorMessage()));
      continue;
    }
    if (engine_.FilesDone() == 0) {
      // Gone or unreadable since the scan: nothing of it goes into the set,
      // and its recorded time stays, so a later run takes it again.
      QFile::remove(core::joinPath(temp, archiveName));
      list.setCell(r, fl::Active, QStringLiteral("N"));
      list.setCell(r, fl::Now, list.cell(r, fl::Last));
      found_.remove(path);
      continue;
    }
    list.setCell(r, fl::BackupFileName, archiveName);
  }
  return failed ? -count - 1 : count;
}

QStringList FtpBackupRun::tempFiles() const {
  QStringList files = QDir(core::TFenP.TempFolder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  // The file list goes last: a set that holds it is complete.
  std::stable_partition(files.begin(), files.end(),
                        [](const QString& f) { return !f.endsWith(QLatin1String(".FLK"), Qt::CaseInsensitive); });
  return files;
}

int FtpBackupRun::CountTempFiles() const {
  return static_cast<int>(tempFiles().size());
}

bool FtpBackupRun::EnterSetFolder(const QString& jobName, const QString& setName) {
  const QString folder = core::SanitizeName(jobName);
  pause(kFolderPauseMs);
  client_.makeDir(folder, true);  // usually there already
  pause(kFolderPauseMs);
  // Without the job folder the set would land in the base folder, where
  // neither retention nor the restore page look.
  if (!client_.changeDir(folder)) return false;
  pause(kFolderPauseMs);
  if (!setMade_) {
    // This run makes its set; one that is there already belongs to another
    // run of the same minute.
    if (client_.changeDir(setName)) {
      setTaken_ = true;
      return false;
    }
    if (!client_.makeDir(setName)) return false;
    setMade_ = true;
  }
  pause(kFolderPauseMs);
  if (!client_.changeDir(setName)) return false;
  pause(kFolderPauseMs);
  const QString current = client_.retrieveCurrentDir();
  return current.endsWith(QLatin1Char('/') + folder + QLatin1Char('/') + setName);
}

bool FtpBackupRun::UploadNextArchive(const core::Table& list) {
  const QStringList files = tempFiles();
  if (files.isEmpty()) return false;
  const QString name = files.first();
  QString shown = name;
  for (int r = 1; r < list.rowCount(); ++r) {
    if (list.cell(r, fl::BackupFileName) == name) {
      shown = list.cell(r, fl::FQFN);
      break;
    }
  }
  host_.setDetail(DetailField::CurrentFile, shown);
  const QString local = core::joinPath(core::TFenP.TempFolder, name);
  // The file list marks the set complete: it never stands there cut short.
  const bool isList = name.endsWith(QLatin1String(".FLK"), Qt::CaseInsensitive);
  if (!client_.upload(local, name, isList)) return false;
  if (!QFile::remove(local)) {
    // It would be sent again and again.
    addLine(QStringLiteral("Cannot remove the sent file ") + local);
    outcome_.flags |= kCannotSend;
    return false;
  }
  return true;
}

void FtpBackupRun::BackupFileFTPProgress(const std::string& fileName, int percent, bool& goOn) {
  host_.setDetail(DetailField::Time, elapsed());
  const QString path = QString::fromStdString(fileName);
  const QString name = core::fileNamePart(path);
  const bool fileIdTemporary = name.startsWith(QLatin1String("FID")) && name.endsWith(QLatin1String("tmp"));
  if (!name.isEmpty() && !fileIdTemporary) {
    if (data_.settings.reportsFileDetails && path != lastListed_) {
      addLine(report::fileDetailLine(++fileNumber_, path));
      lastListed_ = path;
    }
    host_.setDetail(DetailField::CurrentFile, path);
    host_.setProgress(-1, percent);
  }
  goOn = !abort_;
  if (!goOn) engine_.Abort();
  host_.pumpMessages();
}

void FtpBackupRun::BackupFile2Error(int error, const std::string& message) {
  const QString line =
      text(118) + QLatin1Char(' ') + QString::number(error) + QStringLiteral(": ") + QString::fromStdString(message);
  addLine(line);
  host_.showMessage(core::DialogIcon::Error, line);
}

}  // namespace arkwell::ftp
