/*
 * Defines the column layout of each of the five job tables, each built once on first use and
 * shared afterwards. A layout pairs its grid name with parallel lists that hold one entry per
 * column: the design title, the kind of cell, and the text number that relabels the title. The
 * lists follow the order of the matching column enums in the header.
 */
#include "core/JobTableLayouts.h"

namespace arkwell::core {

// The table has only one row, the titles. A missing file therefore yields a table with no jobs.
Table TableLayout::designTable() const {
  return Table({designTitles});
}

namespace {

// One-letter aliases keep each cellKinds row short enough to line up by eye with its titles.
constexpr CellKind T = CellKind::Text;
constexpr CellKind C = CellKind::Check;
constexpr CellKind R = CellKind::ReadOnly;
constexpr CellKind RC = CellKind::ReadOnlyCheck;

}  // namespace

const TableLayout& diskTableLayout() {
  // A function-local static is built on the first call only, so every caller gets a reference to
  // the same object.
  static const TableLayout layout{
      QStringLiteral("BDGrid"),
      {QStringLiteral("Actief"), QStringLiteral("Naam"), QStringLiteral("Bron"), QStringLiteral("Masker"),
       QStringLiteral("Submappen"), QStringLiteral("Doel"), QStringLiteral("Laatst")},
      {C, T, T, T, C, T, R},
      {211, 17, 18, 284, 285, 19, 20}};
  return layout;
}

const TableLayout& ftpTableLayout() {
  static const TableLayout layout{QStringLiteral("FTPGrid"),
                                  {QStringLiteral("Actief"), QStringLiteral("Naam"), QStringLiteral("Bron"),
                                   QStringLiteral("Masker"), QStringLiteral("Submappen"), QStringLiteral("Laatst")},
                                  {C, T, T, T, C, R},
                                  {211, 215, 216, 284, 285, 217}};
  return layout;
}

const TableLayout& immediateTableLayout() {
  static const TableLayout layout{
      QStringLiteral("IBGrid"),
      {QStringLiteral("Actief"), QStringLiteral("Naam"), QStringLiteral("Bron"), QStringLiteral("Submappen")},
      {C, T, T, C},
      {211, 17, 18, 285}};
  return layout;
}

const TableLayout& waitingFilesTableLayout() {
  // Every column is read-only, because the program fills this list and the user does not edit it.
  static const TableLayout layout{QStringLiteral("IBFilesGrid"),
                                  {QStringLiteral("Actief"), QStringLiteral("Naam"), QStringLiteral("Bron")},
                                  {R, R, R},
                                  {290, 292, 291}};
  return layout;
}

const TableLayout& scheduleTableLayout() {
  // Busy can be ticked only by the program, and Code is plain text the user does not edit. The
  // other check columns are user choices.
  static const TableLayout layout{
      QStringLiteral("SCHGrid"),
      {QStringLiteral("Actief"), QStringLiteral("Day"), QStringLiteral("Time"), QStringLiteral("Full Disk"),
       QStringLiteral("Incr Disk"), QStringLiteral("Full FTP"), QStringLiteral("Incr FTP"), QStringLiteral("Busy"),
       QStringLiteral("Code"), QStringLiteral("Shut down")},
      {C, T, T, C, C, C, C, RC, R, C},
      {307, 308, 309, 310, 311, 312, 313, 314, 333, 334}};
  return layout;
}

}  // namespace arkwell::core
