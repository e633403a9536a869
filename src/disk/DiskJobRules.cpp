/*
 * Rules and commands for the disk job table. Row 0 always holds titles, so every loop here starts
 * at row 1, and "active" means the Active cell is exactly "Y". Naming, adding, activating and the
 * duplicate check all go through those same row tests, so a change to what counts as a job row
 * changes all of them together. The archive name and the continuation-volume check share one
 * "yyyyMMdd-HHmm" base. That base is the only part a run's full and incremental archives have in
 * common.
 */
#include "disk/DiskJobRules.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

#include "core/JobTableLayouts.h"

namespace arkwell::disk {

namespace col = core::disk_column;

namespace {

// Negative rows and row 0 fail, so a "no selection" value of -1 never counts as a job.
bool isJobRow(const core::Table& table, int row) {
  return row >= 1 && row < table.rowCount();
}

bool isActive(const core::Table& table, int row) {
  return isJobRow(table, row) && table.cell(row, col::Active) == QLatin1String("Y");
}

// This is a case-insensitive substring match, not an equality test. A name "Job10" takes the
// candidate "Job1", so nextJobName goes on to "Job2".
bool nameTaken(const core::Table& table, const QString& candidate) {
  for (int row = 1; row < table.rowCount(); ++row) {
    if (table.cell(row, col::Name).contains(candidate, Qt::CaseInsensitive)) return true;
  }
  return false;
}

}  // namespace

bool rowEnablesButtons(const core::Table& table, int row) {
  return isActive(table, row) && !table.cell(row, col::Name).isEmpty() && !table.cell(row, col::Source).isEmpty() &&
         !table.cell(row, col::Destination).isEmpty();
}

bool rowRuns(const core::Table& table, int row) {
  return isActive(table, row) && !table.cell(row, col::Source).isEmpty() &&
         !table.cell(row, col::Destination).isEmpty();
}

int activeRowCount(const core::Table& table) {
  int count = 0;
  for (int row = 1; row < table.rowCount(); ++row) {
    if (isActive(table, row)) ++count;
  }
  return count;
}

ButtonStates SetButtons(const core::Table& table, int currentRow) {
  ButtonStates states;
  states.remove = isJobRow(table, currentRow);
  // The loop stops at the first row that qualifies; rows after it are never checked.
  for (int row = 1; row < table.rowCount() && !states.backup; ++row) states.backup = rowEnablesButtons(table, row);
  return states;
}

QString nextJobName(const core::Table& table, const QString& prefix) {
  const QString first = prefix + QLatin1Char('1');
  if (table.dataRowCount() == 0) return first;
  // Candidates run from '1' up to code 0xFFFE. Names "Job1" to "Job9" lead to "Job:", because ':'
  // follows '9'.
  for (char16_t code = u'1'; code < 0xFFFF; ++code) {
    const QChar c(code);
    // A lone surrogate is no character a name could hold.
    if (c.isSurrogate()) continue;
    const QString candidate = prefix + c;
    if (!nameTaken(table, candidate)) return candidate;
  }
  // When every candidate is taken, the result falls back to prefix + "1".
  return first;
}

int addJobRow(core::Table& table, const QString& prefix, const QString& sourcePlaceholder,
              const QString& defaultDestination) {
  const QString name = nextJobName(table, prefix);
  // The empty title row has col::Count cells.
  if (table.rowCount() == 0) table.appendRow(QStringList(col::Count, QString()));
  table.appendRow({QStringLiteral("N"), name, sourcePlaceholder, QStringLiteral("*.*"), QStringLiteral("Y"),
                   defaultDestination, QStringLiteral("-")});
  // The index is always at least 1, because row 0 exists by now.
  return table.rowCount() - 1;
}

void setAllActive(core::Table& table, bool active) {
  const QString value = active ? QStringLiteral("Y") : QStringLiteral("N");
  // Row 0 is left alone, so the titles keep their text.
  for (int row = 1; row < table.rowCount(); ++row) table.setCell(row, col::Active, value);
}

QList<QPair<int, int>> duplicateDestinations(const core::Table& table) {
  QList<QPair<int, int>> pairs;
  // Each active row is compared with every later active row. Three active rows sharing one
  // destination give three pairs: (1,2), (1,3) and (2,3).
  for (int d = 1; d < table.rowCount(); ++d) {
    if (!isActive(table, d)) continue;
    const QString first = table.cell(d, col::Destination).trimmed();
    for (int f = d + 1; f < table.rowCount(); ++f) {
      if (!isActive(table, f)) continue;
      if (first.compare(table.cell(f, col::Destination).trimmed(), Qt::CaseInsensitive) == 0) pairs.append({d, f});
    }
  }
  return pairs;
}

bool isFloppyDestination(const QString& destination) {
  // "a:" and "B:\x" qualify. "AB:" fails here, and "A:x" fails on the third character below.
  if (destination.size() < 2 || destination[1] != QLatin1Char(':')) return false;
  const QChar drive = destination[0].toUpper();
  if (drive != QLatin1Char('A') && drive != QLatin1Char('B')) return false;
  return destination.size() == 2 || destination[2] == QLatin1Char('\\') || destination[2] == QLatin1Char('/');
}

QString archiveFileName(const QDateTime& start, bool incremental) {
  // QLocale::c() keeps the digits ASCII. Because the name only goes down to the minute, two runs
  // started in the same minute get the same name.
  return QLocale::c().toString(start, QStringLiteral("yyyyMMdd-HHmm")) +
         (incremental ? QStringLiteral(".KBI") : QStringLiteral(".KBU"));
}

bool continuationVolumesTaken(const QString& destination, const QDateTime& start) {
  // completeBaseName drops ".KBU" and leaves the shared minute stem. That is why passing false
  // also covers the incremental archive.
  const QString base = QFileInfo(archiveFileName(start, false)).completeBaseName();
  // System and hidden files are listed too, so a volume with those attributes still counts as
  // present.
  const QStringList names = QDir(destination).entryList({base + QStringLiteral(".[0-9][0-9][0-9]")},
                                                        QDir::Files | QDir::System | QDir::Hidden);
  // A ".001" file does not count; only "NAME.002" and higher make the minute taken.
  return std::any_of(names.begin(), names.end(), [](const QString& name) { return !name.endsWith(u".001"); });
}

}  // namespace arkwell::disk
