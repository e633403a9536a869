/*
 * Reads and writes the stamps file: a fixed first line, then one "mtime size path" line per file,
 * with the path percent-escaped. parse walks the bytes line by line. It rejects the whole file
 * only when the first line is wrong and skips any other line that does not read. serialize writes
 * the map back in hash order. load and save wrap these with file I/O, and save goes through
 * core::replaceFileContents.
 */
#include "ftp/FileStamps.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <charconv>
#include <string_view>

#include "core/AtomicWrite.h"
#include "core/CoreError.h"
#include "core/TextFile.h"
#include "core/TextRoutines.h"

namespace arkwell::ftp {

namespace {

constexpr std::string_view kFirstLine = "ArkwellBackup FTP file stamps 1";

// Takes the number before the first blank and drops it together with the blank. "12 34 p" gives 12
// and leaves "34 p". "12x 3", " 3" or a text with no blank gives false, and `rest` stays as it
// was.
template <typename Number>
bool readNumber(std::string_view& rest, Number& value) {
  const size_t blank = rest.find(' ');
  if (blank == std::string_view::npos || blank == 0) return false;
  const std::string_view digits = rest.substr(0, blank);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return false;
  rest.remove_prefix(blank + 1);
  return true;
}

// '%' is escaped first, so the "%" of the %0D and %0A added after it is not escaped again. "a%b\n"
// becomes "a%25b%0A".
QByteArray encodedPath(const QString& path) {
  QByteArray bytes = path.toUtf8();
  bytes.replace('%', "%25");
  bytes.replace('\r', "%0D");
  bytes.replace('\n', "%0A");
  return bytes;
}

}  // namespace

FileStamp stampOf(const struct stat& st) {
  // Seconds times 1e9 plus the nanoseconds: 2 s and 5 ns give 2000000005.
  return {static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec,
          static_cast<int64_t>(st.st_size)};
}

QString FileStamps::fileName(const QString& jobName) {
  return core::SanitizeName(jobName) + QStringLiteral(".FLK.stamps");
}

std::optional<FileStamps> FileStamps::parse(const QByteArray& bytes) {
  FileStamps result;
  std::string_view text(bytes.constData(), static_cast<size_t>(bytes.size()));
  bool first = true;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // A line ending in CR LF reads the same as one ending in LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      // Another program's file, or a later form of ours: nothing in it is taken.
      if (line != kFirstLine) return std::nullopt;
      first = false;
      continue;
    }
    FileStamp stamp;
    // A line is skipped when either number does not read, when the size is negative or when no
    // path follows. A negative time is kept.
    if (!readNumber(line, stamp.modifiedNs) || !readNumber(line, stamp.size) || stamp.size < 0 || line.empty())
      continue;
    const QByteArray path =
        QByteArray::fromPercentEncoding(QByteArray(line.data(), static_cast<qsizetype>(line.size())));
    // A path holding NUL is dropped.
    if (path.contains('\0')) continue;
    // When a path appears twice, the later line wins.
    result.stamps_.insert(QString::fromUtf8(path), stamp);
  }
  // Empty bytes have no first line, so they count as a file that is not ours.
  if (first) return std::nullopt;
  return result;
}

QByteArray FileStamps::serialize() const {
  QByteArray bytes(kFirstLine.data(), static_cast<qsizetype>(kFirstLine.size()));
  bytes += '\n';
  for (auto it = stamps_.cbegin(); it != stamps_.cend(); ++it) {
    bytes += QByteArray::number(static_cast<qlonglong>(it.value().modifiedNs));
    bytes += ' ';
    bytes += QByteArray::number(static_cast<qlonglong>(it.value().size));
    bytes += ' ';
    bytes += encodedPath(it.key());
    bytes += '\n';
  }
  return bytes;
}

std::optional<FileStamps> FileStamps::load(const QString& path) {
  QFile file;
  // A file that cannot be opened as a regular file gives nothing, the same as a file that is not
  // ours.
  if (!core::openRegularFile(path, file)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    throw core::CoreError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
  return parse(bytes);
}

void FileStamps::save(const QString& path) const {
  QString error;
  // The error text from replaceFileContents is carried into the thrown error.
  if (!core::replaceFileContents(path, serialize(), &error)) throw core::cannotCreateFile(path, error);
}

std::optional<FileStamp> FileStamps::find(const QString& path) const {
  const auto it = stamps_.constFind(path);
  if (it == stamps_.cend()) return std::nullopt;
  return it.value();
}

}  // namespace arkwell::ftp
