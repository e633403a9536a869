/*
 * Ties the schedule table, its model and the settings page together: each edit through the model,
 * each added line and each removed line recomputes the row codes through schedule::CalcSchedule,
 * reloads the model and emits changed. Model row r stands for table row r + 1, as the index
 * arithmetic in Add and Delete shows; Add line creates a blank first row when the table is empty.
 */
#include "gui/ScheduleController.h"

#include <QTableView>

#include "core/JobTableLayouts.h"
#include "gui/ScheduleCellDelegates.h"
#include "gui/TableModel.h"
#include "gui/settings/SchedulerSettingsPage.h"
#include "schedule/ScheduleRules.h"

namespace arkwell::gui {

namespace sc = core::schedule_column;

ScheduleController::ScheduleController(SchedulerSettingsPage& page, TableModel& model, core::Table& schedule,
                                       const QStringList& dayTexts, QObject* parent)
    : QObject(parent), page_(page), model_(model), schedule_(schedule), dayTexts_(dayTexts) {
  QTableView* view = page_.tableView();
  model_.setActiveRowStyle(true);
  view->setColumnHidden(sc::Code, true);
  // The lambda reads dayTexts_ for each new editor, so a language change reaches editors opened
  // after it; the referenced list must outlive this controller.
  view->setItemDelegateForColumn(sc::Day, new DayCellDelegate([this] { return dayTexts_; }, this));
  view->setItemDelegateForColumn(sc::Time, new TimeCellDelegate(this));
  // Edits made in the grid recompute the codes and repaint at once, so row styles follow the new
  // values.
  connect(&model_, &TableModel::edited, this, [this] {
    CalcSchedule();
    page_.tableView()->viewport()->update();
    emit changed();
  });
  connect(&page_, &SchedulerSettingsPage::addLineRequested, this, &ScheduleController::btAddScheduleClick);
  connect(&page_, &SchedulerSettingsPage::deleteLineRequested, this, &ScheduleController::btDelScheduleClick);
}

void ScheduleController::CalcSchedule() {
  schedule::CalcSchedule(schedule_, dayTexts_);
  model_.reload();
}

void ScheduleController::btAddScheduleClick() {
  if (schedule_.rowCount() == 0) schedule_.appendRow(QStringList(sc::Count, QString()));
  const QString no = QStringLiteral("N");
  schedule_.appendRow({no, QString(), QString(), no, no, no, no, no, QString(), QString()});
  model_.reload();
  // Example: on an empty table the two appends give rowCount 2, and model row 0, the new line,
  // becomes current.
  page_.tableView()->setCurrentIndex(model_.index(schedule_.rowCount() - 2, sc::Day));
  emit changed();
}

void ScheduleController::btDelScheduleClick() {
  const QModelIndex current = page_.tableView()->currentIndex();
  // Model row r removes table row r + 1; nothing happens without a current cell or when that row
  // is past the end.
  if (!current.isValid() || current.row() + 1 >= schedule_.rowCount()) return;
  schedule_.removeRow(current.row() + 1);
  model_.reload();
  emit changed();
}

}  // namespace arkwell::gui
