/*
 * Rules over the watched folder table: which rows count as active or complete, the enabled state
 * of the remove and run buttons, and adding a new row.
 */
#include "immediate/WatchedFolderRules.h"

#include "core/JobTableLayouts.h"
#include "disk/DiskJobRules.h"

namespace arkwell::immediate {

namespace ic = core::immediate_column;

bool watchedRowActive(const core::Table& table, int row) {
  // Row 0 is the title and never active; the active cell must be exactly "Y", and the source must
  // be more than blanks.
  return row >= 1 && row < table.rowCount() && table.cell(row, ic::Active) == QLatin1String("Y") &&
         !table.cell(row, ic::Name).isEmpty() && !table.cell(row, ic::Source).trimmed().isEmpty();
}

bool watchedRowComplete(const core::Table& table, int row) {
  return watchedRowActive(table, row) && !table.cell(row, ic::SubDirs).isEmpty();
}

IBButtonStates SetIBButtons(const core::Table& table, int selectedRow) {
  IBButtonStates states;
  states.remove = selectedRow >= 1 && selectedRow < table.rowCount();
  // The loop stops at the first complete row, since one is enough to enable running.
  for (int row = 1; row < table.rowCount() && !states.runNow; ++row) states.runNow = watchedRowComplete(table, row);
  return states;
}

int addWatchedRow(core::Table& table, const QString& prefix, const QString& folderPlaceholder) {
  // An empty table first gets a blank title row of ic::Count cells, so the new row becomes row 1
  // and is returned as such.
  if (table.rowCount() == 0) table.appendRow(QStringList(ic::Count, QString()));
  table.appendRow({QStringLiteral("N"), disk::nextJobName(table, prefix), folderPlaceholder, QStringLiteral("Y")});
  return table.rowCount() - 1;
}

}  // namespace arkwell::immediate
