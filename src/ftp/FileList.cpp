/*
 * Builds, names and reads a job's .FLK file list. emptyFileList and setFileListTitles give the
 * six-column title row, and listTime turns a time into the list's minute text. readFileList
 * streams the file in 1 MiB chunks and cuts it at each LF. It decodes every line as one CSV row
 * and shares short repeated cells through a set. It keeps either every row or only the active
 * ones, stops once the row limit is passed, and lets the caller's window answer as it goes.
 */
#include "ftp/FileList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QSet>
#include <cerrno>

#include "core/CoreError.h"
#include "core/CsvCodec.h"
#include "core/TextFile.h"
#include "core/TextRoutines.h"

namespace arkwell::ftp {

namespace {

constexpr qint64 kReadChunk = 1024 * 1024;
// pump runs each time the count of data rows is a multiple of this, which includes the title line,
// when the count is still 0.
constexpr int kRowsPerPump = 4096;
// At most this many distinct short cells are shared. A new cell met after the set is full keeps
// its own copy.
constexpr qsizetype kSharedCells = 4096;

}  // namespace

core::Table emptyFileList() {
  core::Table list;
  setFileListTitles(list);
  list.appendRow(QStringList(flk_column::Count, QString()));
  return list;
}

void setFileListTitles(core::Table& list) {
  const QStringList titles{QStringLiteral("Active"), QStringLiteral("FQFN"), QStringLiteral("Size"),
                           QStringLiteral("Last"),   QStringLiteral("Now"),  QStringLiteral("BackupFileName")};
  // The titles follow the flk_column order, so titles[column] lands in the matching column.
  for (int column = 0; column < flk_column::Count; ++column) list.setCell(0, column, titles[column]);
  list.setColumnCount(flk_column::Count);
}

QString fileListName(const QString& jobName) {
  return core::SanitizeName(jobName) + QStringLiteral(".FLK");
}

bool isPlainName(const QString& name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

QString listTime(const QDateTime& time) {
  return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString listTime(int64_t modifiedNs) {
  // Rounded down to the millisecond, also before 1970.
  const int64_t ms = modifiedNs >= 0 ? modifiedNs / 1000000 : -((-modifiedNs + 999999) / 1000000);
  return listTime(QDateTime::fromMSecsSinceEpoch(ms));
}

FileListRead readFileList(const QString& path, core::Table& list, bool activeOnly, int maxRows,
                          const std::function<void()>& pump) {
  // Emptied first, so Missing and TooLong leave `list` empty.
  list = core::Table();
  QFile file;
  if (!core::openRegularFile(path, file)) return FileListRead::Missing;
  QList<QStringList> rows;
  qsizetype dataRows = 0;
  // The short cells repeat ("Y", a minute, a size): one copy each keeps a
  // long list's memory down.
  QSet<QString> shared;
  const auto share = [&](QString& cell) {
    // Cells over 20 characters are never shared.
    if (cell.size() > 20) return;
    const auto it = shared.constFind(cell);
    if (it != shared.cend()) {
      cell = *it;
    } else if (shared.size() < kSharedCells) {
      shared.insert(cell);
    }
  };
  // One line as loadTableFile reads it (LF or CR LF ends it; UTF-8): the
  // line's own CR is left for the decoder, which takes off one, as there.
  const auto take = [&](const char* data, qsizetype size) {
    QList<QStringList> decoded = core::decodeCsv(QString::fromUtf8(data, size));
    // A line that decodes to no rows still counts, as a row with one empty cell.
    QStringList row = decoded.isEmpty() ? QStringList{QString()} : std::move(decoded.first());
    for (const int column : {flk_column::Active, flk_column::Size, flk_column::Last, flk_column::Now}) {
      if (column < row.size()) share(row[column]);
    }
    // The first line taken is the title row. It is never counted and never filtered.
    const bool title = rows.isEmpty() && dataRows == 0;
    if (!title) ++dataRows;
    // row.value gives an empty string for a row too short to have an Active cell, so such a row
    // counts as not active.
    if (title || !activeOnly || row.value(flk_column::Active) == QLatin1String("Y")) rows.append(std::move(row));
    if (pump && dataRows % kRowsPerPump == 0) pump();
  };
  QByteArray pending;
  for (;;) {
    const QByteArray chunk = file.read(kReadChunk);
    if (file.error() != QFileDevice::NoError)
      throw core::CoreError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
    if (chunk.isEmpty()) break;
    pending += chunk;
    qsizetype start = 0;
    // Every complete line in `pending` is taken. What follows the last LF waits for the next
    // chunk: "a\nb" takes "a" and keeps "b".
    for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n', start)) {
      take(pending.constData() + start, end - start);
      start = end + 1;
      // Checked after each line. With maxRows 2, reading stops at the third data row without
      // reading the rest of the file.
      if (dataRows > maxRows) return FileListRead::TooLong;
    }
    pending.remove(0, start);
  }
  // A last line with no LF after it is still taken.
  if (!pending.isEmpty()) take(pending.constData(), pending.size());
  if (dataRows > maxRows) return FileListRead::TooLong;
  // The rows reach `list` only when the whole file was read within the limit.
  list = core::Table(std::move(rows));
  return FileListRead::Read;
}

}  // namespace arkwell::ftp
