/*
 * Decides whether a restore may replace an existing file. It first opens the file read-only
 * without blocking, then renames it to a free probe name in the same folder and straight back.
 * Permission, busy, read-only file system and text-busy errors give Refused; any other error gives
 * Failed.
 */
#include "disk/ReplaceTest.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>

namespace arkwell::disk {

ReplaceTest replaceTest(const QString& target) {
  const QByteArray path = QFile::encodeName(target);
  const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == EACCES || errno == EPERM || errno == EBUSY ? ReplaceTest::Refused : ReplaceTest::Failed;
  ::close(fd);
  const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
  // Up to 100 probe names are tried: "tester123", then "tester123.1" up to "tester123.99".
  // RENAME_NOREPLACE makes a name that is taken fail with EEXIST, and then the next name is tried.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QByteArray probe = folder + "/tester123" + (attempt == 0 ? QByteArray() : "." + QByteArray::number(attempt));
    // Free is returned as soon as the first rename succeeds, whichever way the rename back goes.
    if (::renameat2(AT_FDCWD, path.constData(), AT_FDCWD, probe.constData(), RENAME_NOREPLACE) == 0) {
      if (::renameat2(AT_FDCWD, probe.constData(), AT_FDCWD, path.constData(), RENAME_NOREPLACE) != 0) {
        std::rename(probe.constData(), path.constData());
      }
      return ReplaceTest::Free;
    }
    if (errno == EEXIST) continue;
    const int error = errno;
    return error == EACCES || error == EPERM || error == EBUSY || error == EROFS || error == ETXTBSY
               ? ReplaceTest::Refused
               : ReplaceTest::Failed;
  }
  // All 100 probe names were taken.
  return ReplaceTest::Failed;
}

}  // namespace arkwell::disk
