/*
 * Replaces program files one by one and records each finished step in `done`, so a failure can
 * undo them newest first. For each file, an existing target first gets a hard link at its backup
 * path, and then the staged temporary is renamed over the target. The folder is synced after the
 * whole run and after any rollback. At the end, the names that had an old file are added to the
 * backup list for removal at the next start.
 */
#include "update/ProgramReplacer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <cerrno>

#include "core/CoreError.h"
#include "platform/TempFile.h"
#include "update/ProgramFolder.h"
#include "update/StagedFile.h"
#include "update/UpdateError.h"

namespace arkwell::update {

namespace {

// One finished replacement. hadOld tells putBack whether to rename the backup back over the target
// or only unlink the new file.
struct Replaced {
  QByteArray target;
  QByteArray backup;
  bool hadOld = false;
  QString name;
};

// Back to the old files, newest first; what cannot go back is named.
QStringList putBack(const QList<Replaced>& done) {
  QStringList failures;
  for (auto it = done.crbegin(); it != done.crend(); ++it) {
    const bool ok = it->hadOld ? ::rename(it->backup.constData(), it->target.constData()) == 0
                               : ::unlink(it->target.constData()) == 0;
    if (!ok)
      failures << QFile::decodeName(it->target) + QStringLiteral(" (") + core::systemReason(errno) + QLatin1Char(')');
  }
  return failures;
}

}  // namespace

void replaceProgramFiles(const QString& folder, const QList<StagedFile*>& files) {
  QList<Replaced> done;
  // Undoes every finished step, syncs the folder so the rollback reaches the disk, and throws. The
  // step in progress is not in `done` yet, so its own cleanup happens where fail is called.
  const auto fail = [&](const QString& what, int error) {
    const QStringList notBack = putBack(done);
    platform::syncFolderOf(QFile::encodeName(folder + QStringLiteral("/.")).toStdString());
    QString message = what + QStringLiteral(": ") + core::systemReason(error);
    message += notBack.isEmpty() ? QStringLiteral(". The old program files are back in place.")
                                 : QStringLiteral(". Could not put back: ") + notBack.join(QStringLiteral(", "));
    throw UpdateError(kErrorInstall, message);
  };
  for (StagedFile* file : files) {
    Replaced step;
    step.name = file->file().name;
    step.target = QFile::encodeName(file->targetPath());
    step.backup = QFile::encodeName(backupPath(folder, step.name));
    struct stat st {};
    step.hadOld = ::lstat(step.target.constData(), &st) == 0;
    if (step.hadOld) {
      // A stale backup would make link() fail with EEXIST; a backup that is already missing is
      // fine.
      if (::unlink(step.backup.constData()) != 0 && errno != ENOENT) {
        fail(QStringLiteral("Cannot remove the earlier backup %1").arg(QFile::decodeName(step.backup)), errno);
      }
      if (::link(step.target.constData(), step.backup.constData()) != 0) {
        fail(QStringLiteral("Cannot keep %1 as %2").arg(QFile::decodeName(step.target), QFile::decodeName(step.backup)),
             errno);
      }
    }
    if (::rename(QFile::encodeName(file->temporaryPath()).constData(), step.target.constData()) != 0) {
      const int error = errno;
      // errno is saved first because this unlink may change it. The failed file's backup link is
      // dropped, since its target still holds the old file.
      if (step.hadOld) ::unlink(step.backup.constData());
      fail(QStringLiteral("Cannot put the new %1 in place").arg(QFile::decodeName(step.target)), error);
    }
    // placed() clears the temporary path, so the StagedFile destructor does not unlink the name
    // that is now the target.
    file->placed();
    done << step;
  }
  platform::syncFolderOf(QFile::encodeName(folder + QStringLiteral("/.")).toStdString());
  // Only files that had an old version have a backup to list; newly added files have none.
  QStringList kept;
  for (const Replaced& step : done) {
    if (step.hadOld) kept << step.name;
  }
  // Only the clean-up at the next start needs the list: without it the backups just stay.
  rememberBackups(folder, kept, nullptr);
}

}  // namespace arkwell::update
