/*
 * Day cells are edited through a combo box filled from the callback each time an editor opens, so
 * it lists the day texts of the language current at that moment. Time cells use a QTimeEdit whose
 * time is written back as "HH:mm" text.
 */
#include "gui/ScheduleCellDelegates.h"

#include <QComboBox>
#include <QTimeEdit>

namespace arkwell::gui {

namespace {
const QString kTimeFormat = QStringLiteral("HH:mm");
}

DayCellDelegate::DayCellDelegate(std::function<QStringList()> dayTexts, QObject* parent)
    : QStyledItemDelegate(parent), dayTexts_(std::move(dayTexts)) {}

QWidget* DayCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
  auto* box = new QComboBox(parent);
  box->setObjectName(QStringLiteral("dayCellBox"));
  box->addItems(dayTexts_());
  return box;
}

void DayCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* box = static_cast<QComboBox*>(editor);
  // A cell text not among the day texts gives index -1, an empty box, and setModelData then leaves
  // the cell untouched.
  box->setCurrentIndex(box->findText(index.data(Qt::EditRole).toString()));
}

void DayCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  const auto* box = static_cast<QComboBox*>(editor);
  if (box->currentIndex() >= 0) model->setData(index, box->currentText(), Qt::EditRole);
}

QWidget* TimeCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
  auto* edit = new QTimeEdit(parent);
  edit->setObjectName(QStringLiteral("timeCellEdit"));
  edit->setDisplayFormat(kTimeFormat);
  return edit;
}

void TimeCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  // "H:mm" reads an hour without a leading zero, so "9:30" opens at 9:30 and is written back as
  // "09:30"; an empty or unreadable cell opens at 00:00.
  const QTime time = QTime::fromString(index.data(Qt::EditRole).toString(), QStringLiteral("H:mm"));
  static_cast<QTimeEdit*>(editor)->setTime(time.isValid() ? time : QTime(0, 0));
}

void TimeCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  model->setData(index, static_cast<QTimeEdit*>(editor)->time().toString(kTimeFormat), Qt::EditRole);
}

}  // namespace arkwell::gui
