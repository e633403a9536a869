#pragma once
// The editors of the schedule grid's day and time cells: a drop-down of the
// eight day texts of the current language, and a time editor showing "HH:mm"
// whose text goes into the cell.
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>

namespace arkwell::gui {

class DayCellDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  DayCellDelegate(std::function<QStringList()> dayTexts, QObject* parent = nullptr);
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 private:
  std::function<QStringList()> dayTexts_;
};

class TimeCellDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

}  // namespace arkwell::gui
