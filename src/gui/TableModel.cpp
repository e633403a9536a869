/*
 * Adapts a core::Table to Qt's table model: table row 0 holds the header titles, and grid row r
 * reads table row r + 1. data() answers by role: optional row styling taken from column 0 comes
 * first, then check columns turn "Y"/"N" into check states, and text columns show the cell as it
 * is. setData() writes back only check states of Check columns and edits of Text columns, and
 * emits edited() only when a cell really changes. reload() brings shownRows_ in line with the
 * table through insert and remove signals, then refreshes every cell and the header.
 */
#include "gui/TableModel.h"

#include <QColor>
#include <QFont>

namespace arkwell::gui {

namespace {

const QString kYes = QStringLiteral("Y");
const QString kNo = QStringLiteral("N");

}  // namespace

// shownRows_ starts at the table's current data row count, so the first reload() only signals rows
// that changed after construction.
TableModel::TableModel(core::Table& table, QList<ColumnKind> columns, QObject* parent)
    : QAbstractTableModel(parent), table_(table), columns_(std::move(columns)), shownRows_(table.dataRowCount()) {}

TableModel::TableModel(core::Table& table, const core::TableLayout& layout, QObject* parent)
    : TableModel(table, layout.cellKinds, parent) {}

void TableModel::reload() {
  // No reset: it would cost every view its current row, and a page's
  // buttons that follow it.
  const int rows = table_.dataRowCount();
  // Example: the views know 5 rows and the table now has 7, so rows 5 and 6 are inserted; with 3,
  // rows 3 and 4 are removed. shownRows_ changes between begin and end, so rowCount() already
  // gives the new count when the end signal reaches the views.
  if (rows > shownRows_) {
    beginInsertRows({}, shownRows_, rows - 1);
    shownRows_ = rows;
    endInsertRows();
  } else if (rows < shownRows_) {
    beginRemoveRows({}, rows, shownRows_ - 1);
    shownRows_ = rows;
    endRemoveRows();
  }
  const int columns = columnCount();
  // Cells changed in place get no signal of their own, so the whole grid is marked changed; an
  // empty grid is skipped because index(-1, …) would be invalid.
  if (rows > 0 && columns > 0) emit dataChanged(index(0, 0), index(rows - 1, columns - 1));
  if (columns > 0) emit headerDataChanged(Qt::Horizontal, 0, columns - 1);
  emit reloaded();
}

void TableModel::setTitles(const QStringList& titles) {
  for (int column = 0; column < titles.size(); ++column) table_.setCell(0, column, titles[column]);
  emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(titles.size()) - 1);
}

void TableModel::setTitles(const QList<int>& titleTexts, const text::TextTable& texts) {
  QStringList titles;
  for (int number : titleTexts) titles << texts[number];
  setTitles(titles);
}

int TableModel::rowCount(const QModelIndex& parent) const {
  // A flat table: no index has children.
  return parent.isValid() ? 0 : shownRows_;
}

int TableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // The + 1 skips the title row.
  const QString text = table_.cell(index.row() + 1, index.column());
  if (activeRowStyle_ && (role == Qt::ForegroundRole || role == Qt::FontRole)) {
    // Only an exact "N" counts as inactive; any other value, empty included, is drawn in blue.
    // This runs before the column kind is looked at, so check columns are styled as well.
    const bool inactive = table_.cell(index.row() + 1, 0) == kNo;
    if (role == Qt::ForegroundRole) return inactive ? QColor(128, 128, 128) : QColor(0, 0, 255);
    QFont font;
    font.setItalic(inactive);
    return font;
  }
  const ColumnKind kind = columns_.value(index.column());
  if (kind == ColumnKind::Check || kind == ColumnKind::ReadOnlyCheck) {
    // Any text but "Y", empty included, shows unchecked.
    if (role == Qt::CheckStateRole) return text == kYes ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    // Check columns give no display text, so "Y"/"N" is never drawn beside the box.
    return {};
  }
  if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole) return text;
  if (role == Qt::TextAlignmentRole && centered_.contains(index.column())) return int(Qt::AlignCenter);
  return {};
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid()) return false;
  const ColumnKind kind = columns_.value(index.column());
  QString text;
  // Only these two pairs are accepted; read-only kinds and any other role return false.
  if (kind == ColumnKind::Check && role == Qt::CheckStateRole) {
    text = value.toInt() == Qt::Checked ? kYes : kNo;
  } else if (kind == ColumnKind::Text && role == Qt::EditRole) {
    text = value.toString();
  } else {
    return false;
  }
  // Writing an equal value reports success without signals, so edited() marks real changes only.
  if (table_.cell(index.row() + 1, index.column()) == text) return true;
  table_.setCell(index.row() + 1, index.column(), text);
  emit dataChanged(index, index, {role});
  emit edited();
  return true;
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  switch (columns_.value(index.column())) {
    case ColumnKind::Check: return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    case ColumnKind::Text: return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    case ColumnKind::ReadOnly:
    case ColumnKind::ReadOnlyCheck: break;
  }
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Titles come from table row 0; vertical headers fall back to the base class.
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return table_.cell(0, section);
  return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace arkwell::gui
