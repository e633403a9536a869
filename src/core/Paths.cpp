/*
 * Builds the program's path record, prepares its data folders, and carries files from older places
 * into the data folder. makePathRecord only computes names; InitPaths stores its result in TFenP
 * and creates the folders, so InitPaths must run before MigrateOldFiles, which reads
 * TFenP.OldLocations. MigrateOldFiles copies shipped files and moves the others, each step
 * reporting failure as OR-ed bits.
 */
#include "core/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/AtomicWrite.h"
#include "core/FolderRoutines.h"
#include "core/SystemFolders.h"
#include "platform/FileAttributes.h"

namespace arkwell::core {

// For the program "/opt/ark/arkwell.bin", programFolder is "/opt/ark/" and programName is
// "/opt/ark/arkwell". completeBaseName drops only the last extension.
PathRecord makePathRecord(const QString& programPath, const QString& appDataFolder, const QString& windowsFolder) {
  const QFileInfo program(programPath);
  const QString programFolder = program.absolutePath() + QLatin1Char('/');
  // "Program name": the program file without its extension.
  const QString programName = program.absolutePath() + QLatin1Char('/') + program.completeBaseName();

  PathRecord p;
  // TempFolder, ReportsFolder and every data file derive from DataFolder, so DataFolder must be
  // set first.
  p.DataFolder = appDataFolder + QStringLiteral("/arkwellbackup");
  p.AgentExecutable = programFolder + QStringLiteral("ArkwellBackupService");
  p.TempFolder = p.DataFolder + QStringLiteral("/Temp");
  p.ReportsFolder = p.DataFolder + QStringLiteral("/Reports");
  auto inData = [&](const char* name) { return p.DataFolder + QLatin1Char('/') + QLatin1String(name); };
  p.SettingsFile = inData("arkwellbackup.cfg");
  p.AgentConfigFile = inData("arkwellbackupservice.cfg");
  p.ImmediateTableFile = inData("IB.csv");
  p.ImmediateFilesFile = inData("IBFiles.csv");
  p.ScheduleFile = inData("schedule.csv");
  p.DiskTableFile = inData("Disk.csv");
  p.FtpTableFile = inData("FTP.csv");
  p.NotesFile = inData("Notes.txt");
  p.IgnoreListFile = inData("Ignorelist.txt");
  p.LanguageFile = inData("arkwellbackup.lan");
  p.HelpFileEnglish = inData("arkwellbackuphelp.rtf");
  p.HelpFileDutch = inData("arkwellbackuphelp_NL.rtf");

  // The suffix is appended with no separator. For example, old("IB.csv") gives
  // "/opt/ark/arkwellIB.csv" and old(".sch") gives "/opt/ark/arkwell.sch".
  auto old = [&](const char* suffix) { return programName + QLatin1String(suffix); };
  // The old settings file comes from the given windows folder, not the program folder. The last
  // three entries are marked shipped.
  p.OldLocations = {
      {windowsFolder + QStringLiteral("/arkwellbackup.ini"), p.SettingsFile},
      {old("IB.csv"), p.ImmediateTableFile},
      {old("IBFiles.csv"), p.ImmediateFilesFile},
      {old(".sch"), p.ScheduleFile},
      {old(".csv"), p.DiskTableFile},
      {old("FTP.csv"), p.FtpTableFile},
      {old(".not"), p.NotesFile},
      {old(".ign"), p.IgnoreListFile},
      {old(".lan"), p.LanguageFile, true},
      {old("help.rtf"), p.HelpFileEnglish, true},
      {old("help_NL.rtf"), p.HelpFileDutch, true},
  };
  return p;
}

int InitPaths(const QString& programPath) {
  TFenP = makePathRecord(programPath, commonAppDataFolder(), windowsFolder());
  // Each folder is attempted even if an earlier one failed. If Temp and Reports both fail, the
  // result is 0x02 | 0x04 = 6.
  int failures = 0;
  if (!makeOwnerOnlyPath(TFenP.DataFolder)) failures |= kDataFolderNotCreated;
  if (!makeOwnerOnlyPath(TFenP.TempFolder)) failures |= kTempFolderNotCreated;
  if (!makeOwnerOnlyPath(TFenP.ReportsFolder)) failures |= kReportsFolderNotCreated;
  return failures;
}

// The return values are dropped on purpose, because a failed migration must not stop startup.
void MigrateOldFiles() {
  for (const OldLocation& location : TFenP.OldLocations) {
    if (location.shipped) {
      CopyShippedFile(location.oldFile, location.newFile);
    } else {
      MoveOldFile(true, location.oldFile, location.newFile);
    }
  }
}

int CopyShippedFile(const QString& shippedPath, const QString& dataPath) {
  const QByteArray shippedName = QFile::encodeName(shippedPath);
  const QByteArray dataName = QFile::encodeName(dataPath);
  struct stat shipped {};
  // A missing or non-regular shipped file is not an error: the result is 0 and nothing is copied.
  if (::stat(shippedName.constData(), &shipped) != 0 || !S_ISREG(shipped.st_mode)) return 0;
  struct stat present {};
  if (::stat(dataName.constData(), &present) == 0) {
    const auto older = [](const timespec& a, const timespec& b) {
      return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
    };
    // Equal times count as not older. A copy stamped with the shipped time below is therefore not
    // copied again at the next start, and only a later release or nothing replaces it.
    if (!older(present.st_mtim, shipped.st_mtim)) return 0;
  }
  // The data file's folder is created first because the copy writes into it.
  if (!QDir().mkpath(QFileInfo(dataPath).path())) return kMoveFolderNotCreated;
  QFile source(shippedPath);
  if (!source.open(QIODevice::ReadOnly) || !replaceFileContents(dataPath, source.readAll(), nullptr)) {
    return kMoveCopyFailed;
  }
  // The shipped file's time: an edit made later counts as newer, and so
  // does the file of a later release.
  const timespec times[2] = {shipped.st_atim, shipped.st_mtim};
  // Flag 0 makes utimensat follow a symbolic link at dataPath.
  return ::utimensat(AT_FDCWD, dataName.constData(), times, 0) == 0 ? 0 : kMoveAttributesNotSet;
}

int MoveOldFile(bool deleteOld, const QString& oldPath, const QString& newPath) {
  const QFileInfo oldInfo(oldPath);
  // QFileInfo::isFile follows links. An absent old file, or one that is a folder, means nothing to
  // move, so the result is 0.
  if (!oldInfo.isFile()) return 0;
  const std::string oldName = QFile::encodeName(oldPath).toStdString();
  const std::string newName = QFile::encodeName(newPath).toStdString();
  // An old file that can never be removed (a system folder the user may not
  // write) would be copied over the user's newer file at every start.
  if (deleteOld && ::access(QFile::encodeName(oldInfo.absolutePath()).constData(), W_OK) != 0) {
    return kMoveOldNotDeleted;
  }
  const bool oldReadOnly = platform::isReadOnly(oldName);

  int failures = 0;
  // The existing new file's read-only flag is cleared so the copy can replace it. A failure here
  // is recorded but the copy is still tried.
  if (QFileInfo(newPath).isFile() && platform::isReadOnly(newName) && !platform::setReadOnly(newName, false)) {
    failures |= kMoveReadOnlyNotCleared;
  }
  bool copied = false;
  const QString folder = QFileInfo(newPath).path();
  // If the folder cannot be created, no copy is attempted and copied stays false. This also blocks
  // the read-only transfer and the deletion below.
  if (!folder.isEmpty() && !QDir().mkpath(folder)) {
    failures |= kMoveFolderNotCreated;
  } else {
    QFile source(oldPath);
    copied = source.open(QIODevice::ReadOnly) && replaceFileContents(newPath, source.readAll(), nullptr, true);
    if (!copied) failures |= kMoveCopyFailed;
  }
  // Only the read-only attribute moves with the file; the copy keeps its own
  // owner-only permissions (a settings file holds passwords).
  if (copied && oldReadOnly && !platform::setReadOnly(newName, true)) failures |= kMoveAttributesNotSet;
  // The old file's read-only flag is cleared whether or not the copy succeeded or deleteOld is
  // set. This lets the removal that follows unlink it.
  if (oldReadOnly && !platform::setReadOnly(oldName, false)) failures |= kMoveOldReadOnlyNotCleared;
  // The old file is removed only after a successful copy, so a failed copy never loses the only
  // version.
  if (deleteOld && copied && !QFile::remove(oldPath)) failures |= kMoveOldNotDeleted;
  return failures;
}

}  // namespace arkwell::core
