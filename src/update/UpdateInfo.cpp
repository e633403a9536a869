/*
 * Turns the update information text into an UpdateInfo. A Reader decodes the bytes as UTF-8 and
 * feeds them line by line to readLine, keeping the line number for error messages. A "file" key
 * closes the block before it through finishFile and opens a new one; the per-file keys after it go
 * to fileValue. Every fault goes through fail, so any rejection is an UpdateError with
 * kErrorInformation naming the address and, while lines are read, the line. isSafeFileName is the
 * name check that "file" values must pass.
 */
#include "update/UpdateInfo.h"

#include <QSet>
#include <QStringDecoder>
#include <QUrl>

#include "platform/TempFile.h"
#include "update/UpdateError.h"

namespace arkwell::update {

namespace {

// A SHA-256 digest is 32 bytes, written as two hexadecimal digits per byte.
constexpr int kSha256HexDigits = 64;
// Counted in UTF-8 bytes, not characters: a name of 128 two-byte characters is 256 bytes and is
// refused.
constexpr int kMaxNameBytes = 255;
// The owner reads and writes a program file, so the next update can replace
// it; nobody else may write it, and no set-id bit is given.
constexpr unsigned int kRequiredMode = 0600;
// Any bit outside this mask is refused. For example 0644 and 0700 pass, 0400 lacks owner write,
// 0777 gives write to others, and 4755 carries a set-id bit.
constexpr unsigned int kAllowedMode = 0755;

// Reads at most four octal digits, so both "755" and "0755" give 0755. For "0644" the digits
// accumulate as 0, 6, 52, 420, which is 0644 in octal.
std::optional<unsigned int> octalMode(const QString& text) {
  if (text.isEmpty() || text.size() > 4) return std::nullopt;
  unsigned int mode = 0;
  for (const QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('7')) return std::nullopt;
    mode = mode * 8 + static_cast<unsigned int>(c.unicode() - '0');
  }
  if ((mode & ~kAllowedMode) != 0 || (mode & kRequiredMode) != kRequiredMode) return std::nullopt;
  return mode;
}

// Upper-case digits fail here, so the caller lower-cases first. An empty array passes, and its
// length is checked separately.
bool isLowerHex(const QByteArray& text) {
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Holds the parse state across lines: the open file block, which keys it has had, and the names
// seen so far. One Reader is used for each parse.
class Reader {
 public:
  explicit Reader(const QString& address) : address_(address) {}

  UpdateInfo read(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    // The decoder keeps a NUL character as text, so NUL is refused separately from invalid UTF-8.
    if (utf8.hasError() || text.contains(QChar(0))) fail(QStringLiteral("is not a text file"));
    // Splits only on '\n'; readLine drops a trailing '\r' so CRLF files read the same. A final
    // newline leaves an empty last line, which is skipped as blank.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (line_ = 1; line_ <= lines.size(); ++line_) readLine(lines[line_ - 1]);
    // Resetting line_ makes the last block's checks and the version and file checks below report
    // no line number.
    line_ = 0;
    finishFile();
    if (!version_) fail(QStringLiteral("names no version"));
    if (info_.files.isEmpty()) fail(QStringLiteral("lists no files"));
    info_.version = *version_;
    return info_;
  }

 private:
  [[noreturn]] void fail(const QString& what) const {
    const QString where = line_ > 0 ? QStringLiteral(", line %1").arg(line_) : QString();
    throw UpdateError(kErrorInformation, QStringLiteral("The update information %1%2 %3").arg(address_, where, what));
  }

  void readLine(QString line) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    // Trimming before the "#" test means indented comments and lines of only spaces are skipped
    // too.
    if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#'))) return;
    // The split is at the first '=', so a value may itself contain '=', such as a URL with a
    // query.
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0) fail(QStringLiteral("has a line without \"=\""));
    // Keys match in any case; values keep theirs.
    const QString key = line.left(equals).trimmed().toLower();
    const QString value = line.mid(equals + 1).trimmed();
    if (key == QLatin1String("version")) {
      if (version_) fail(QStringLiteral("names the version twice"));
      version_ = parseVersion(value);
      if (!version_) fail(QStringLiteral("has a version that is not four numbers: \"%1\"").arg(value));
    } else if (key == QLatin1String("file")) {
      // The previous block is closed first, so its missing keys are reported at the line of the
      // next "file".
      finishFile();
      if (!isSafeFileName(value)) fail(QStringLiteral("names a file outside the program folder: \"%1\"").arg(value));
      if (names_.contains(value)) fail(QStringLiteral("names the file \"%1\" twice").arg(value));
      names_.insert(value);
      current_ = UpdateFile{};
      current_.name = value;
      inFile_ = true;
    } else if (key == QLatin1String("url") || key == QLatin1String("size") || key == QLatin1String("sha256") ||
               key == QLatin1String("description") || key == QLatin1String("mode")) {
      if (!inFile_) fail(QStringLiteral("gives \"%1\" before any \"file\"").arg(key));
      fileValue(key, value);
    }
  }

  void fileValue(const QString& key, const QString& value) {
    if (key == QLatin1String("url")) {
      const QUrl url = QUrl(address_).resolved(QUrl(value));
      const QString scheme = url.scheme().toLower();
      // An empty value would resolve to the information file's own address, so it is refused
      // explicitly.
      if (value.isEmpty() || !url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        fail(QStringLiteral("gives %1 an address that is not http(s): \"%2\"").arg(current_.name, value));
      }
      current_.url = url.toString();
    } else if (key == QLatin1String("size")) {
      bool ok = false;
      // toLongLong fails on text that is not a number and on values beyond qint64. Zero is
      // accepted.
      current_.size = value.toLongLong(&ok);
      if (!ok || current_.size < 0 || current_.size > kMaxFileBytes) {
        fail(QStringLiteral("gives %1 an impossible size: \"%2\"").arg(current_.name, value));
      }
      // A separate flag is needed because size 0 is valid, so the size itself cannot mark that the
      // key is missing.
      hasSize_ = true;
    } else if (key == QLatin1String("sha256")) {
      current_.sha256 = value.toLatin1().toLower();
      if (current_.sha256.size() != kSha256HexDigits || !isLowerHex(current_.sha256)) {
        fail(QStringLiteral("gives %1 a SHA-256 that is not 64 hexadecimal digits").arg(current_.name));
      }
    } else if (key == QLatin1String("mode")) {
      current_.mode = octalMode(value);
      if (!current_.mode) {
        fail(QStringLiteral("gives %1 an unusable mode (octal, at least 0600, at most 0755): \"%2\"")
                 .arg(current_.name, value));
      }
    } else {
      // Only "description" reaches this branch, since readLine passes just the five listed keys.
      current_.description = value;
    }
  }

  void finishFile() {
    if (!inFile_) return;
    // fail never returns, so each missing key stops the parse at the first one found.
    const auto missing = [&](const char* key) {
      fail(QStringLiteral("gives %1 no %2").arg(current_.name, QLatin1String(key)));
    };
    if (current_.url.isEmpty()) missing("url");
    if (!hasSize_) missing("size");
    if (current_.sha256.isEmpty()) missing("sha256");
    info_.files << current_;
    // current_ is replaced when the next "file" line starts a block.
    inFile_ = hasSize_ = false;
  }

  QString address_;
  int line_ = 0;
  std::optional<ProgramVersion> version_;
  UpdateInfo info_;
  UpdateFile current_;
  bool inFile_ = false;
  bool hasSize_ = false;
  QSet<QString> names_;
};

}  // namespace

UpdateInfo parseUpdateInfo(const QByteArray& bytes, const QString& address) {
  return Reader(address).read(bytes);
}

// A leading dot refuses hidden names as well as "." and "..". Both slash kinds and control
// characters are refused, so a name can never reach a subfolder.
bool isSafeFileName(const QString& name) {
  if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.toUtf8().size() > kMaxNameBytes) return false;
  if (name.endsWith(QLatin1String(".old")) || name.contains(QLatin1String(platform::kTemporaryMark))) return false;
  for (const QChar c : name) {
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control) return false;
  }
  return true;
}

}  // namespace arkwell::update
