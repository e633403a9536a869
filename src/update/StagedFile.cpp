/*
 * Writes one downloaded file into a temporary created beside its target and hashes every piece as
 * it arrives. It then checks the size and SHA-256 and sets the mode before ProgramReplacer renames
 * the file. The constructor picks the mode: an existing regular target's permission bits, else the
 * entry's mode, else 0644. The destructor closes the descriptor and unlinks the temporary unless
 * placed() has cleared its path.
 */
#include "update/StagedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>

#include "core/CoreError.h"
#include "platform/TempFile.h"
#include "update/UpdateError.h"

namespace arkwell::update {

namespace {

// A file the update adds without a mode of its own: readable by everybody, as the files beside it.
constexpr unsigned int kNewFileMode = 0644;

}  // namespace

StagedFile::StagedFile(const QString& folder, const UpdateFile& file)
    : file_(file), target_(QDir(folder).filePath(file.name)), mode_(file.mode.value_or(kNewFileMode)) {
  const QByteArray target = QFile::encodeName(target_);
  struct stat st {};
  if (::lstat(target.constData(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      throw UpdateError(kErrorInstall, QStringLiteral("%1 is not a regular file; the update does not replace it")
                                           .arg(QDir::toNativeSeparators(target_)));
    }
    // The 07777 mask keeps the setuid, setgid and sticky bits too, so the new file gets exactly
    // the old one's permission bits.
    mode_ = st.st_mode & 07777;
  }
  std::string temporary;
  // The temporary is created with mode 0600, so no other user can read it before finish() sets the
  // final mode.
  fd_ = platform::createTemporarySibling(AT_FDCWD, target.toStdString(), 0600, temporary);
  if (fd_ < 0) {
    throw UpdateError(kErrorInstall,
                      QStringLiteral("Cannot create a new file beside %1: %2").arg(target_, core::systemReason(errno)));
  }
  temporary_ = QFile::decodeName(QByteArray::fromStdString(temporary));
}

StagedFile::~StagedFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.isEmpty()) ::unlink(QFile::encodeName(temporary_).constData());
}

QString StagedFile::append(const char* data, qsizetype size) {
  hash_.addData(QByteArrayView(data, size));
  written_ += size;
  // The loop retries on EINTR and keeps going after short writes until the whole piece is written.
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, static_cast<size_t>(size));
    if (n < 0) {
      if (errno == EINTR) continue;
      return QStringLiteral("Cannot write %1: %2").arg(temporary_, core::systemReason(errno));
    }
    data += n;
    size -= n;
  }
  return {};
}

void StagedFile::finish(const QString& url) {
  // written_ counts every byte handed to append, so a short download shows up here before the hash
  // is compared.
  if (written_ != file_.size) {
    throw UpdateError(kErrorVerify, QStringLiteral("%1 from %2 has %3 bytes; the update information says %4")
                                        .arg(file_.name, url, QString::number(written_), QString::number(file_.size)));
  }
  // The digest is compared as the lowercase hex text that toHex produces.
  if (hash_.result().toHex() != file_.sha256) {
    throw UpdateError(
        kErrorVerify,
        QStringLiteral("%1 from %2 does not match its SHA-256 in the update information").arg(file_.name, url));
  }
  const char* step = nullptr;
  int error = 0;
  // Only the first failure and its errno are kept. close still runs after an earlier failure so
  // the descriptor is released, and fd_ = -1 keeps the destructor from closing it again.
  const auto failed = [&](const char* what) {
    if (!step) {
      step = what;
      error = errno;
    }
  };
  if (::fchmod(fd_, mode_) != 0) failed("cannot set its permissions");
  if (!step && ::fsync(fd_) != 0) failed("cannot flush it to disk");
  if (::close(fd_) != 0) failed("cannot close it");
  fd_ = -1;
  if (step) {
    throw UpdateError(kErrorInstall,
                      QStringLiteral("%1: %2: %3").arg(temporary_, QLatin1String(step), core::systemReason(error)));
  }
}

}  // namespace arkwell::update
