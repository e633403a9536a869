/*
 * Runs a restore from FTP in steps. connectButton logs in and lists the job folders, jobClicked
 * lists a job's sets, and setClicked downloads and reads the set's file list. restore then
 * downloads each chosen file's archive, with its further volumes, into the temporary folder and
 * hands it to the archive engine. After each listing step the client steps back up to the base
 * folder, so the next step can use relative names. The engine calls back into
 * BackupFileFTPRestoreFile, fileRestored and BackupFileFTPProgress, which let only the chosen file
 * through, keep read-only marks, count skipped and locked files, and feed the report.
 */
#include "ftp/FtpRestoreRun.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "archive/ArchiveFormat.h"
#include "core/Clock.h"
#include "core/CoreError.h"
#include "core/FolderRoutines.h"
#include "core/PathJoin.h"
#include "core/Paths.h"
#include "core/RunPause.h"
#include "core/TableFile.h"
#include "core/TextRoutines.h"
#include "disk/DiskBackupRun.h"
#include "disk/ReplaceTest.h"
#include "ftp/FileList.h"
#include "ftp/RemoteSets.h"
#include "platform/FileAttributes.h"
#include "report/RunReport.h"
#include "text/TextTable.h"

namespace arkwell::ftp {

namespace {

using core::DetailField;
namespace fl = flk_column;

// This is the wait between consecutive FTP commands. It goes through `pause`, so the host handles
// events between server replies.
constexpr int kPauseMs = 100;
const QString kBackupBusy = QStringLiteral("FTP-Backup in progress...");

}  // namespace

FtpRestoreRun::FtpRestoreRun(core::RunHost& host, core::ProgramData& data, archive::TBackupFile& engine,
                             FtpClient& client)
    : pause([this](int ms) { core::pauseWithEvents(host_, ms); }),
      host_(host),
      data_(data),
      engine_(engine),
      client_(client) {}

QString FtpRestoreRun::text(int number) const {
  return host_.texts().text(number);
}

void FtpRestoreRun::addLine(const QString& line) {
  host_.report().AddReportLine(line);
}

bool FtpRestoreRun::backupBusy() const {
  return host_.runBusy(core::RunKind::FtpRun);
}

QStringList FtpRestoreRun::serverNames() const {
  QStringList names;
  for (const core::FtpServerSettings& s : data_.settings.ftpServers) {
    if (s.canBeUsed) names << s.name;
  }
  return names;
}

void FtpRestoreRun::clearInformation() {
  state_ = FtpRestoreState{};
  fileList_ = core::Table();
}

void FtpRestoreRun::connectButton(const QString& serverName) {
  // State is cleared first. A click while connected therefore empties the page and disconnects,
  // and the next click connects again.
  clearInformation();
  if (client_.connected()) {
    client_.disconnect();
    return;
  }
  const core::FtpServerSettings* record = nullptr;
  // Takes the first record with exactly this name, whether or not it is marked usable. An unknown
  // name returns after the state is cleared, without connecting.
  for (const core::FtpServerSettings& s : data_.settings.ftpServers) {
    if (s.name == serverName) {
      record = &s;
      break;
    }
  }
  if (!record) return;
  serverName_ = record->name;
  host_.lockRun();
  const FtpEndpoint e = endpointOf(*record);
  state_.serverStatus = record->name + QStringLiteral(" connecting...");
  if (!client_.connect(e)) {
    state_.serverStatus = QStringLiteral("Problem connecting...");
    host_.releaseRun();
    return;
  }
  state_.serverStatus = record->name + QStringLiteral("  connected!");
  pause(1000);
  const QString base = record->baseDir.trimmed();
  if (!base.isEmpty() && !client_.changeDir(base)) {
    state_.serverStatus = QStringLiteral("Basedir ") + base + QStringLiteral(" not found!");
    host_.releaseRun();
    return;
  }
  if (!GetDirList(client_, QString(), state_.jobs)) {
    // An empty list without a word would look like a server without backups.
    state_.serverStatus += QLatin1Char(' ') + text(430) + QLatin1Char(' ') + client_.lastError();
  }
  host_.releaseRun();
}

void FtpRestoreRun::jobClicked(const QString& jobFolder) {
  if (!client_.connected()) return;
  // The status and job list outlive clearInformation. The page keeps the jobs while the set list,
  // the chosen set and its file list are replaced.
  const QString status = state_.serverStatus;
  const QStringList jobs = state_.jobs;
  clearInformation();
  state_.serverStatus = status;
  state_.jobs = jobs;
  state_.jobFolder = jobFolder;
  host_.lockRun();
  if (!client_.changeDir(jobFolder)) {
    state_.count = text(431) + QLatin1Char(' ') + client_.lastError();
  } else if (GetDirList(client_, QString(), state_.sets)) {
    // Stepping up returns to the base folder, so the next click's relative changeDir works. When
    // the change into the job failed there is nothing to step up from.
    client_.changeDirUp();
  } else {
    state_.count = text(431) + QLatin1Char(' ') + client_.lastError();
    client_.changeDirUp();
  }
  host_.releaseRun();
}

void FtpRestoreRun::setClicked(const QString& setName) {
  if (!client_.connected() || state_.jobFolder.isEmpty()) return;
  state_.setName = setName;
  // The kind comes from the first letter only: "F..." is full, "I..." is incremental, and anything
  // else is empty.
  state_.kind = setName.startsWith(QLatin1Char('F'))   ? QStringLiteral("Full backup")
                : setName.startsWith(QLatin1Char('I')) ? QStringLiteral("Incremental backup")
                                                       : QString();
  // Whatever happens below, Start never acts on an earlier set's list.
  fileList_ = core::Table();
  state_.count.clear();
  state_.startEnabled = false;
  const QString listName = state_.jobFolder + QStringLiteral(".FLK");
  // The list is named after the job folder. For job "Docs", the file "Docs.FLK" is fetched from
  // Docs/<set> into the temporary folder.
  const QString local = core::joinPath(core::TFenP.TempFolder, listName);
  QString problem;
  if (!isPlainName(listName) || !isPlainName(setName)) {
    // The names come from the server and name local files.
    problem = QStringLiteral("the server gave an unusable name");
  } else if (!client_.changeDir(state_.jobFolder)) {
    problem = client_.lastError();
  } else {
    pause(kPauseMs);
    if (!client_.changeDir(setName)) {
      problem = client_.lastError();
    } else {
      pause(kPauseMs);
      // `replace` is true, so a copy left from an earlier set is overwritten. kMaxFileListBytes
      // ends a list that grows too large.
      if (!client_.download(listName, local, true, kMaxFileListBytes)) problem = client_.lastError();
      pause(kPauseMs);
      client_.changeDirUp();
    }
    pause(kPauseMs);
    client_.changeDirUp();
  }
  if (problem.isEmpty()) {
    try {
      // Only the rows of the set are kept; the window answers meanwhile.
      if (readFileList(local, fileList_, true, maxListRows, [this] { host_.pumpMessages(); }) ==
          FileListRead::TooLong) {
        problem = text(432) + QStringLiteral(" (%1): %2/%3/%4, FTP server %5")
                                  .arg(maxListRows)
                                  .arg(state_.jobFolder, setName, listName, serverName_);
      }
    } catch (const core::CoreError& e) {
      problem = e.message();
    }
    // The local copy is removed whether reading succeeded, threw or stopped at the row limit.
    QFile::remove(local);
  }
  if (!problem.isEmpty()) {
    fileList_ = core::Table();
    state_.count = QStringLiteral("No file list: ") + problem;
    return;
  }
  // Only active rows are counted, so a list with no active rows keeps Start disabled.
  const int files = static_cast<int>(offeredFiles().size());
  state_.count = QString::number(files);
  state_.startEnabled = files > 0;
}

QStringList FtpRestoreRun::offeredFiles() const {
  QStringList files;
  for (int r = 1; r < fileList_.rowCount(); ++r) {
    if (fileList_.cell(r, fl::Active) == QLatin1String("Y")) files << fileList_.cell(r, fl::FQFN);
  }
  return files;
}

void FtpRestoreRun::abort() {
  abort_ = true;
  engine_.Abort();
  // `abort_` is checked between archives and in each progress event. The engine abort ends the
  // archive being restored, and the client abort ends the download in progress and every later
  // command until the next connect.
  if (client_.connected()) client_.abort();
}

bool FtpRestoreRun::downloadArchive(const QString& name, QStringList& downloaded) {
  const QString temp = core::TFenP.TempFolder;
  pause(kPauseMs);
  if (!client_.download(name, core::joinPath(temp, name), false)) return false;
  downloaded << name;
  // Further volumes: name.KBF -> name.002 -> name.003 ...; the first missing one ends them.
  for (int n = 2; n < 1000 && !abort_; ++n) {
    const QString volume = core::fileNamePart(
        QString::fromStdString(archive::format::volumeFileName(core::joinPath(temp, name).toStdString(), n)));
    pause(kPauseMs);
    if (!client_.download(volume, core::joinPath(temp, volume), false)) break;
    downloaded << volume;
  }
  return true;
}

bool FtpRestoreRun::restoreArchive(const QString& name, const QString& path) {
  const QString archive = core::joinPath(core::TFenP.TempFolder, name);
  // It is counted up front and taken back on failure, so it ends as the number of archives the
  // engine restored.
  ++archivesRestored;
  host_.setProgress(-1, 0);
  bool ok = false;
  QString failure;
  try {
    ok = engine_.Restore(archive.toStdString(), targetFolder_);
    if (!ok) failure = QString::fromStdString(engine_.ErrorMessage());
  } catch (const archive::ArchiveError& e) {
    failure = QString::fromStdString(e.what());
  }
  if (!ok) {
    --archivesRestored;
    // An aborted archive is not counted as failed and adds no report line.
    if (!abort_) {
      ++failedArchives;
      addLine(QStringLiteral("Cannot restore ") + path + QStringLiteral(" from ") + name +
              (failure.isEmpty() ? QString() : QStringLiteral(": ") + failure));
    }
  }
  return ok;
}

bool FtpRestoreRun::restore(const disk::RestoreChoice& choice) {
  offered = choice.total;
  selected = choice.chosen;
  archivesRestored = skipped = locked = failedArchives = 0;
  abort_ = false;
  clock_.start();
  fileNumber_ = 0;
  lastListed_.clear();
  host_.SaveAllSettings();
  host_.lockRun();
  host_.setRunBusy(core::RunKind::FtpListing, true);
  host_.setAbortEnabled(true);
  host_.setDetail(DetailField::Mode, QStringLiteral("Restore"));
  host_.setDetail(DetailField::ToFrom, serverName_);
  host_.setDetail(DetailField::TotalFiles, QString::number(selected));
  host_.setDetail(DetailField::Time, QStringLiteral("00:00:00"));
  host_.setDetail(DetailField::Action, choice.methodCaption);
  host_.setDetail(DetailField::CurrentBackup, state_.jobFolder + QStringLiteral(", ") + state_.kind);
  host_.setProgress(0, 0);
  host_.report().StartReport();
  addLine(text(255) + QLatin1Char(' ') + state_.serverStatus);
  addLine(text(95) + QLatin1Char(' ') + state_.jobFolder);
  addLine(text(96) + QLatin1Char(' ') + choice.methodCaption);

  askEachFile_ = choice.method == kAskEachFile;
  // An empty target folder makes the engine restore each file to its original place.
  targetFolder_ = choice.originalPath ? std::string() : choice.folder.toStdString();
  linkCheck_ = {};
  disk::StelBackupFileIn(engine_, QStringLiteral("FTPR"));
  engine_.RestoreFullPath = choice.keepStructure;
  engine_.RestoreMode = disk::DiskRestoreRun::restoreMode(choice.method);
  engine_.OnRestoreFile = [this](archive::TBackupFile&, std::string& file, int, bool& doRestore) {
    BackupFileFTPRestoreFile(file, doRestore);
  };
  engine_.OnFileRestored = [this](archive::TBackupFile&, std::string& file, int) { fileRestored(file); };
  engine_.OnProgress = [this](archive::TBackupFile&, const std::string& file, int percent, bool& goOn) {
    BackupFileFTPProgress(file, percent, goOn);
  };
  const QString temp = core::TFenP.TempFolder;
  core::EmptyDirectory(temp);

  // These results are not checked. If a change fails, the downloads below fail and are counted as
  // failed archives.
  client_.changeDir(state_.jobFolder);
  pause(kPauseMs);
  client_.changeDir(state_.setName);
  pause(kPauseMs);

  // Rows by path, exact: a chosen file comes from its own archive only.
  QHash<QString, int> rows;
  // Rows are inserted from the last one up, and insert replaces the value. For a path listed
  // twice, the earliest row wins.
  for (int r = fileList_.rowCount() - 1; r >= 1; --r) {
    if (fileList_.cell(r, fl::Active) == QLatin1String("Y")) rows.insert(fileList_.cell(r, fl::FQFN), r);
  }
  int step = 0;
  for (const disk::RestoreChoice::File& file : choice.files) {
    if (abort_) break;
    if (!file.checked) continue;
    // Row 0 is the title row, so 0 means the path is not among the active rows. Such a file is
    // skipped without a report line.
    const int row = rows.value(file.storedPath, 0);
    if (row == 0) continue;
    const QString name = fileList_.cell(row, fl::BackupFileName);
    host_.setDetail(DetailField::CurrentFile, file.storedPath);
    // The list comes from the server; its archive names become local files.
    if (!isPlainName(name) || name.size() < 4) {
      ++failedArchives;
      addLine(QStringLiteral("Unusable archive name \"") + name + QStringLiteral("\" in the file list for ") +
              file.storedPath);
      continue;
    }
    QStringList downloaded;
    if (!downloadArchive(name, downloaded)) {
      if (abort_) break;
      ++failedArchives;
      addLine(QStringLiteral("Cannot download ") + name + QStringLiteral(" (") + file.storedPath +
              QStringLiteral("): ") + client_.lastError());
      continue;
    }
    // There are two steps per archive, each worth step*50/selected. With 4 files selected the bar
    // reads 12, 25, …, 100 after the last archive. Skipped files do not move it.
    host_.setProgress(++step * 50 / std::max(1, selected), -1);
    // The archive comes from the server: it may restore only the chosen file.
    expectedTarget_ = disk::DiskRestoreRun::targetPath(file.storedPath, choice).toStdString();
    restoreArchive(name, file.storedPath);
    // Each archive's files are deleted right after its restore, whether the restore succeeded or
    // not.
    for (const QString& d : downloaded) QFile::remove(core::joinPath(temp, d));
    host_.setProgress(++step * 50 / std::max(1, selected), -1);
  }

  // Skipped and locked files do not spoil the result; only failed archives and an abort do.
  const bool ok = failedArchives == 0 && !abort_;
  QString word;
  QString result;
  if (ok) {
    result = text(98) + QStringLiteral(", ") + QString::number(archivesRestored) + QLatin1Char(' ') + text(99) +
             QLatin1Char('.');
    word = text(97);
  } else {
    result = text(102) + QLatin1Char(' ') + text(101);
    word = abort_ ? QStringLiteral("Aborted") : text(101);
  }
  host_.setDetail(DetailField::Result, result);
  addLine(text(104) + QLatin1Char(' ') + QString::number(offered));
  addLine(text(105) + QLatin1Char(' ') + QString::number(selected));
  addLine(text(106) + QLatin1Char(' ') + QString::number(archivesRestored));
  addLine(text(107) + QLatin1Char(' ') + QString::number(skipped));
  addLine(text(108) + QLatin1Char(' ') + QString::number(locked));
  if (failedArchives > 0) addLine(QStringLiteral("Archives not restored: ") + QString::number(failedArchives));
  addLine(text(109) + QLatin1Char(' ') + word);
  addLine(text(110));

  host_.setDetail(DetailField::Time, elapsed());
  // The connection is always closed and the file list emptied, so a new restore needs a new
  // connect and set choice.
  client_.disconnect();
  clearInformation();
  host_.EndReport();
  host_.setAbortEnabled(false);
  host_.setRunBusy(core::RunKind::FtpListing, false);
  host_.releaseRun();
  // The handlers capture `this`. Clearing them keeps later engine use from calling into this run.
  engine_.OnRestoreFile = nullptr;
  engine_.OnFileRestored = nullptr;
  engine_.OnProgress = nullptr;
  return ok;
}

void FtpRestoreRun::BackupFileFTPRestoreFile(std::string& filename, bool& doRestore) {
  const QString target = QString::fromStdString(filename);
  // The engine's own refusal stands: the final answer is our decision AND the reader's.
  const bool readerDecision = doRestore;
  memoReadOnly_ = false;
  struct stat st {};
  // expectedTarget_ is set for each archive in restore. Any other file the archive tries to write
  // is refused.
  if (filename != expectedTarget_) {
    // Another file than the one chosen: the reader names it as refused.
    doRestore = false;
    addLine(QStringLiteral("Not the chosen file, left alone: ") + target);
    return;
  }
  const bool exists = ::lstat(filename.c_str(), &st) == 0;
  // Nothing reached through a link planted below the target folder is
  // looked at, re-moded or renamed; the reader refuses it and names it.
  if ((exists && S_ISLNK(st.st_mode)) || !linkCheck_.reachable(filename, targetFolder_)) return;
  if (exists) memoReadOnly_ = platform::isReadOnly(filename);
  bool ours = true;
  if (askEachFile_) {
    const int answer = host_.dialogs().ask(
        core::DialogIcon::Question, text(113) + QStringLiteral(": ") + target + QStringLiteral("\n\r") + text(114),
        core::kButtonYes | core::kButtonNo | core::kButtonCancel);
    if (answer != core::kButtonYes) {
      ours = false;
      // Any answer other than Yes or No, such as Cancel, aborts the whole restore.
      if (answer != core::kButtonNo) {
        abort_ = true;
        engine_.Abort();
      }
    }
  }
  // `skipped` counts the answers No and Cancel. A file refused because it is in use counts under
  // `locked` instead.
  if (!ours) ++skipped;
  if (ours && exists && disk::replaceTest(target) != disk::ReplaceTest::Free) {
    ours = false;
    ++locked;
    addLine(text(115) + QLatin1Char(' ') + target);
    host_.showMessage(core::DialogIcon::Warning,
                      text(116) + QLatin1Char(' ') + target + QStringLiteral("\n\r") + text(117));
  }
  doRestore = ours && readerDecision;
  // The read-only mark is lifted so the engine can overwrite the file. fileRestored sets it again
  // through memoReadOnly_.
  if (doRestore && memoReadOnly_) platform::setReadOnly(filename, false);
  host_.pumpMessages();
}

void FtpRestoreRun::fileRestored(const std::string& filename) {
  if (memoReadOnly_) platform::setReadOnly(filename, true);
  // An empty file raises no progress: listed here.
  listFile(QString::fromStdString(filename));
  host_.pumpMessages();
}

QString FtpRestoreRun::elapsed() const {
  return core::elapsedText(clock_.isValid() ? clock_.elapsed() : 0);
}

void FtpRestoreRun::listFile(const QString& path) {
  // The same path reported again in a row, by progress and then by fileRestored, is listed only
  // once. fileNumber_ numbers the listed files.
  if (!data_.settings.reportsFileDetails || path.isEmpty() || path == lastListed_) return;
  addLine(report::fileDetailLine(++fileNumber_, path));
  lastListed_ = path;
}

void FtpRestoreRun::BackupFileFTPProgress(const std::string& filename, int percent, bool& goOn) {
  host_.setDetail(DetailField::Time, elapsed());
  const QString path = QString::fromStdString(filename);
  const QString name = core::fileNamePart(path);
  // A name starting "FID" and ending "tmp" is neither listed nor shown, but the time and Abort are
  // still handled for it.
  const bool fileIdTemporary = name.startsWith(QLatin1String("FID")) && name.endsWith(QLatin1String("tmp"));
  if (!name.isEmpty() && !fileIdTemporary) {
    listFile(path);
    host_.setDetail(DetailField::CurrentFile, path);
    host_.setProgress(-1, percent);
  }
  // Once Abort is pressed, goOn becomes false and the engine stops.
  goOn = !abort_;
  host_.pumpMessages();
}

}  // namespace arkwell::ftp
