#pragma once
// The rules of the watched-folder table (see core::immediate_column): which
// rows are watched, the page's button states and the new row. Pure functions
// over core::Table, no widgets.
#include <QString>

#include "core/Table.h"

namespace arkwell::immediate {

// Column 0 is exactly "Y" and name and folder are not empty (the folder once
// blanks are removed): the row is watched when its folder exists. Row 0
// never is.
bool watchedRowActive(const core::Table& table, int row);
// Active, and the sub-folder cell is not empty either.
bool watchedRowComplete(const core::Table& table, int row);

struct IBButtonStates {
  bool remove = false;  // a folder row is selected
  bool runNow = false;  // some row is complete
};
IBButtonStates SetIBButtons(const core::Table& table, int selectedRow);

// Appends an inactive row ["N", disk::nextJobName(prefix), folderPlaceholder,
// "Y"] and returns its row. A table without a title row first gets an empty
// one, so the row is never row 0.
int addWatchedRow(core::Table& table, const QString& prefix, const QString& folderPlaceholder);

}  // namespace arkwell::immediate
