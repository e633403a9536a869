/*
 * Reads and writes the watch times as a table file: a title row, then one row per folder with its
 * time as ISO text with milliseconds.
 */
#include "immediate/WatchTimes.h"

#include <QList>
#include <algorithm>

#include "core/TableFile.h"

namespace arkwell::immediate {

WatchTimes loadWatchTimes(const QString& path) {
  WatchTimes times;
  const core::Table table = core::loadTableFile(path).value_or(core::Table());
  for (int row = 1; row < table.rowCount(); ++row) {
    const QString folder = table.cell(row, 0);
    const QDateTime time = QDateTime::fromString(table.cell(row, 1), Qt::ISODateWithMs);
    // A row with no folder or an unreadable time is dropped; when a folder appears twice, the
    // later row replaces the earlier one.
    if (!folder.isEmpty() && time.isValid()) times.insert(folder, time);
  }
  return times;
}

void saveWatchTimes(const QString& path, const WatchTimes& times) {
  QStringList folders = times.keys();
  // Folders are sorted so the file's order does not depend on hash order; times are written in
  // UTC.
  std::sort(folders.begin(), folders.end());
  core::Table table({{QStringLiteral("Folder"), QStringLiteral("Watched")}});
  for (const QString& folder : folders) {
    table.appendRow({folder, times.value(folder).toUTC().toString(Qt::ISODateWithMs)});
  }
  core::saveTableFile(path, table);
}

}  // namespace arkwell::immediate
