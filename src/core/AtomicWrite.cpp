/*
 * Writes a whole new contents to a temporary file beside its target, forces it to disk, then
 * renames it into place and forces the folder to disk. writeTemporaryBeside is the shared first
 * step and removes its file on any failure; replaceFileContents then renames over the target,
 * while writeUnderFreeName tries a series of names with a rename that refuses to overwrite.
 * removeAbandonedTemporaries deletes leftover files carrying the temporary mark once they are a
 * minute old.
 */
#include "core/AtomicWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/TempFile.h"
#include "platform/WriteFaults.h"

namespace arkwell::core {

namespace {

constexpr int kAbandonedAfterSeconds = 60;

QString reason(const char* step, int error) {
  // For example "cannot write: " followed by the system's text for the errno, such as a full disk.
  return QString::fromLatin1(step) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

bool writeAll(int fd, const QByteArray& bytes) {
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t written = platform::writeData(fd, data, static_cast<size_t>(left));
    if (written < 0) {
      // A write cut short by a signal is retried; a partial write moves data and left on to the
      // rest.
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    left -= written;
  }
  return true;
}

// The new contents in a temporary file beside `target`, forced to disk: its
// path, or empty with the failed step in `error` (nothing left behind then).
std::string writeTemporaryBeside(const QByteArray& targetName, const QByteArray& bytes, bool ownerOnly,
                                 const struct stat* keepModeOf, QString* error) {
  // Beside the file it replaces: a rename works only within one file system.
  // The kernel applies the umask to a new file's mode, as for any file the program makes.
  std::string temporary;
  const int fd = platform::createTemporarySibling(AT_FDCWD, targetName.toStdString(),
                                                  !keepModeOf && ownerOnly ? 0600 : 0666, temporary);
  if (fd < 0) {
    if (error) *error = reason("cannot create a new file beside it", errno);
    return {};
  }
  const char* failedStep = nullptr;
  int failure = 0;
  auto fail = [&](const char* step) {
    // Keeps the first failing step and its errno; later steps that still run cannot overwrite
    // them.
    if (!failedStep) {
      failedStep = step;
      failure = errno;
    }
  };
  // 07700 keeps the special and owner bits and drops group and other rights, so 0644 becomes 0600.
  if (keepModeOf && ::fchmod(fd, keepModeOf->st_mode & (ownerOnly ? 07700 : 07777)) != 0) {
    fail("cannot keep its permissions");
  }
  if (!failedStep && !writeAll(fd, bytes)) fail("cannot write");
  if (!failedStep && ::fsync(fd) != 0) fail("cannot flush to disk");
  // Runs even after an earlier failure so the descriptor is always closed.
  if (::close(fd) != 0) fail("cannot close");
  if (failedStep) {
    ::unlink(temporary.c_str());
    if (error) *error = reason(failedStep, failure);
    return {};
  }
  return temporary;
}

}  // namespace

bool replaceFileContents(const QString& path, const QByteArray& bytes, QString* error, bool ownerOnly) {
  QString target = path;
  const QFileInfo info(path);
  // The rename replaces the link's target, not the link; a link whose canonical path is empty
  // keeps the given path.
  if (info.isSymLink() && !info.canonicalFilePath().isEmpty()) target = info.canonicalFilePath();
  const QByteArray targetName = QFile::encodeName(target);
  struct stat existing {};
  // A failed stat counts as no existing file, so no mode is copied.
  const bool exists = ::stat(targetName.constData(), &existing) == 0;
  const std::string temporary = writeTemporaryBeside(targetName, bytes, ownerOnly, exists ? &existing : nullptr, error);
  if (temporary.empty()) return false;
  if (::rename(temporary.c_str(), targetName.constData()) != 0) {
    // Saved first because unlink may change errno.
    const int failure = errno;
    ::unlink(temporary.c_str());
    if (error) *error = reason("cannot rename into place", failure);
    return false;
  }
  platform::syncFolderOf(targetName.toStdString());
  return true;
}

QString writeUnderFreeName(const std::function<QString(int)>& nameFor, int attempts, const QByteArray& bytes,
                           QString* error) {
  const QByteArray first = QFile::encodeName(nameFor(0));
  // The file is written once, beside nameFor(0), and only its name changes between attempts.
  const std::string temporary = writeTemporaryBeside(first, bytes, true, nullptr, error);
  if (temporary.empty()) return {};
  for (int attempt = 0; attempt < attempts; ++attempt) {
    const QString path = nameFor(attempt);
    if (platform::renameNoReplace(temporary, QFile::encodeName(path).toStdString())) {
      platform::syncFolderOf(temporary);
      return path;
    }
    // Any failure other than a taken name ends the attempts at once.
    if (errno != EEXIST) {
      if (error) *error = reason("cannot rename into place", errno);
      break;
    }
    // The all-taken message is set only when the last attempt also met EEXIST.
    if (attempt + 1 == attempts && error) *error = reason("every free name is taken", EEXIST);
  }
  ::unlink(temporary.c_str());
  return {};
}

int removeAbandonedTemporaries(const QString& folder) {
  // Saves and restored files add six digits to the mark; archive volumes end with it.
  const QString mark = QStringLiteral("*") + QLatin1String(platform::kTemporaryMark);
  // Either the mark followed by exactly six characters, or a name ending with the mark.
  const QStringList patterns{mark + QStringLiteral("??????"), mark};
  int removed = 0;
  const QDateTime cutOff = QDateTime::currentDateTime().addSecs(-kAbandonedAfterSeconds);
  for (const QFileInfo& entry : QDir(folder).entryInfoList(patterns, QDir::Files | QDir::Hidden | QDir::System)) {
    // Links are never followed or removed, and files changed within the last minute are kept.
    if (entry.isSymLink() || entry.lastModified() > cutOff) continue;
    removed += QFile::remove(entry.absoluteFilePath()) ? 1 : 0;
  }
  return removed;
}

}  // namespace arkwell::core
