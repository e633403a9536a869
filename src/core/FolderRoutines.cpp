/*
 * Helpers on folders: create a folder and its missing parents owner-only, delete the files
 * directly inside a folder, wait briefly for a folder to appear, and test whether any file matches
 * a name holding wildcards.
 */
#include "core/FolderRoutines.h"

#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cerrno>

#include "platform/FileAttributes.h"
#include "platform/FileMask.h"

namespace arkwell::core {

bool makeOwnerOnlyPath(const QString& folder) {
  const QByteArray path = QFile::encodeName(QDir::cleanPath(QDir(folder).absolutePath()));
  struct stat status {};
  // An existing path succeeds only if it is a folder; its mode is left as it is.
  if (::stat(path.constData(), &status) == 0) return S_ISDIR(status.st_mode);
  // Every missing folder from the top down; one made meanwhile by another counts.
  for (qsizetype slash = path.indexOf('/', 1);; slash = path.indexOf('/', slash + 1)) {
    const QByteArray part = slash < 0 ? path : path.left(slash);
    if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST) return false;
    if (slash < 0) break;
  }
  // Checked again because EEXIST is also returned when a part exists as a file.
  return ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool EmptyDirectory(const QString& folder) {
  bool allDeleted = true;
  QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  while (entries.hasNext()) {
    const QFileInfo entry(entries.next());
    // Subfolders are neither entered nor removed; a link to a folder is removed as a link.
    if (entry.isDir() && !entry.isSymLink()) continue;
    // Read-only files are left in place and make the result false.
    const bool readOnly = !entry.isSymLink() && platform::isReadOnly(QFile::encodeName(entry.filePath()).toStdString());
    if (readOnly || !QFile::remove(entry.filePath())) allDeleted = false;
  }
  return allDeleted;
}

void WaitForDirectory(const QString& folder) {
  constexpr int kPauses = 5;
  constexpr int kPauseMs = 500;
  // At most five pauses of 500 ms, about 2.5 seconds, ending early once the folder exists; nothing
  // tells the caller whether it appeared.
  for (int pause = 0; pause < kPauses && !QFileInfo(folder).isDir(); ++pause) QThread::msleep(kPauseMs);
}

bool FileExistsAny(const QString& pattern) {
  const QFileInfo info(pattern);
  const QString mask = info.fileName();
  // Without wildcards it is a plain existence test in which a folder does not count.
  if (!mask.contains(QLatin1Char('*')) && !mask.contains(QLatin1Char('?'))) return info.exists() && !info.isDir();
  QDirIterator entries(info.path(), QDir::Files | QDir::Hidden | QDir::System);
  const std::string masks = mask.toStdString();
  while (entries.hasNext()) {
    entries.next();
    // Only the file name part is matched against the mask; the folder part is taken as written.
    if (platform::matchesMask(entries.fileName().toStdString(), masks)) return true;
  }
  return false;
}

}  // namespace arkwell::core
