/*
 * Reads and writes line-based text files. openRegularFile opens a path without blocking and
 * refuses anything that is not a regular file. readWholeText decodes the whole file as UTF-8, and
 * readTextLines splits it with forEachLine. writeTextLines joins lines with the caller's line end
 * and hands the bytes to replaceFileContents.
 */
#include "core/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "core/AtomicWrite.h"
#include "core/CoreError.h"

namespace arkwell::core {

bool openRegularFile(const QString& path, QFile& file) {
  const QByteArray name = QFile::encodeName(path);
  // O_NONBLOCK keeps the open from waiting for a writer when a FIFO stands at the path; fstat then
  // rejects it.
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Only a missing file counts as absent; a permission error or any other failure throws.
    if (errno == ENOENT) return false;
    throw CoreError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, systemReason(errno)));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw CoreError(QStringLiteral("Cannot open file \"%1\". It is not a regular file.").arg(path));
  }
  // On success the QFile owns the descriptor and closes it; on failure it does not, so it is
  // closed here.
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    throw CoreError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
  }
  return true;
}

std::optional<QString> readWholeText(const QString& path) {
  QFile file;
  if (!openRegularFile(path, file)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    throw CoreError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
  }
  return QString::fromUtf8(bytes);
}

// For example, "a\r\nb\n" gives ["a","b"], "a\n\nb" gives ["a","","b"], and empty text gives an
// empty list.
QStringList splitLines(const QString& text) {
  QStringList lines;
  forEachLine(text, [&](QStringView line) { lines.append(line.toString()); });
  return lines;
}

std::optional<QStringList> readTextLines(const QString& path) {
  const std::optional<QString> text = readWholeText(path);
  if (!text) return std::nullopt;
  return splitLines(*text);
}

// Every line, including the last, gets `lineEnd`, so an empty list writes an empty file.
void writeTextLines(const QString& path, const QStringList& lines, const char* lineEnd) {
  QByteArray bytes;
  for (const QString& line : lines) {
    bytes += line.toUtf8();
    bytes += lineEnd;
  }
  QString error;
  if (!replaceFileContents(path, bytes, &error)) throw cannotCreateFile(path, error);
}

}  // namespace arkwell::core
