/*
 * Keeps track of the "<name>.old" backups in the program folder through a list file there with one
 * name per line, and checks write access before an update. rememberBackups merges new names into
 * the list after a replacement, and removeUpdateLeftovers deletes the listed backups and the list
 * at the next start. Both read the list through listedBackups, which drops duplicates and every
 * name isSafeFileName refuses.
 */
#include "update/ProgramFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "core/AtomicWrite.h"
#include "update/UpdateInfo.h"

namespace arkwell::update {

namespace {

QString listPath(const QString& folder) {
  return QDir(folder).filePath(QLatin1String(kBackupListName));
}

// A missing or unreadable list reads as an empty list, and only the first kMaxInformationBytes of
// it are read.
QStringList listedBackups(const QString& folder) {
  QFile list(listPath(folder));
  if (!list.open(QIODevice::ReadOnly)) return {};
  QStringList names;
  // Only plain names: a damaged or planted list must not point anywhere else.
  for (const QString& line : QString::fromUtf8(list.read(kMaxInformationBytes)).split(QLatin1Char('\n'))) {
    if (isSafeFileName(line) && !names.contains(line)) names << line;
  }
  return names;
}

}  // namespace

QString backupPath(const QString& folder, const QString& name) {
  return QDir(folder).filePath(name + QStringLiteral(".old"));
}

// The folder needs write and search permission for the renames. A name that does not exist yet
// (lstat fails) passes, because only existing files must be writable.
bool mayReplaceFiles(const QString& folder, const QStringList& names) {
  if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) return false;
  for (const QString& name : names) {
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && ::access(path.constData(), W_OK) != 0) return false;
  }
  return true;
}

// Merges with the list already there, so backups kept by an earlier update that were never removed
// stay listed. The order is kept, with new names last.
bool rememberBackups(const QString& folder, const QStringList& names, QString* error) {
  QStringList all = listedBackups(folder);
  for (const QString& name : names) {
    if (!all.contains(name)) all << name;
  }
  return core::replaceFileContents(listPath(folder), all.join(QLatin1Char('\n')).toUtf8() + '\n', error);
}

// Only regular files are unlinked, so a link or folder with a backup's name stays. The list is
// removed even when some unlink fails.
int removeUpdateLeftovers(const QString& folder) {
  int removed = 0;
  for (const QString& name : listedBackups(folder)) {
    const QByteArray backup = QFile::encodeName(backupPath(folder, name));
    struct stat st {};
    if (::lstat(backup.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(backup.constData()) == 0) ++removed;
  }
  QFile::remove(listPath(folder));
  return removed;
}

}  // namespace arkwell::update
