/*
 * Base controller shared by the disk and FTP job pages. Each button edits the job table and
 * reloads the model. It then recomputes the button states through the subclass's buttonStates and
 * emits changed. Full and Incremental only call startRun_ with true or false. Subclasses supply
 * the table's rules through appendJob and buttonStates.
 */
#include "gui/JobTableController.h"

#include <QPushButton>

#include "core/JobTableLayouts.h"
#include "gui/pages/JobTablePage.h"

namespace arkwell::gui {

// Both tables hold Active and Name in their first two columns.
static_assert(core::ftp_column::Name == 1 && core::disk_column::Name == 1);

JobTableController::JobTableController(JobTablePage& page, core::Table& jobs, const text::TextTable& texts,
                                       core::DialogService& dialogs, std::function<void(bool)> startRun,
                                       QObject* parent)
    : QObject(parent), page_(page), jobs_(jobs), texts_(texts), dialogs_(dialogs), startRun_(std::move(startRun)) {
  // SetButtons is not called here: buttonStates is pure virtual, and a call made while this base
  // is being constructed cannot reach the subclass.
  TableModel* model = page_.model();
  model->setActiveRowStyle(true);
  connect(page_.addButton(), &QPushButton::clicked, this, &JobTableController::addJob);
  connect(page_.removeButton(), &QPushButton::clicked, this, &JobTableController::removeJob);
  connect(page_.allButton(), &QPushButton::clicked, this, [this] { setAll(true); });
  connect(page_.noneButton(), &QPushButton::clicked, this, [this] { setAll(false); });
  connect(page_.fullButton(), &QPushButton::clicked, this, [this] { startRun_(true); });
  connect(page_.incrementalButton(), &QPushButton::clicked, this, [this] { startRun_(false); });
  connect(model, &TableModel::edited, this, [this] {
    // The row colours follow column 0.
    page_.grid()->viewport()->update();
    SetButtons();
    emit changed();
  });
  connect(model, &TableModel::reloaded, this, &JobTableController::SetButtons);
  connect(page_.grid()->selectionModel(), &QItemSelectionModel::currentChanged, this, &JobTableController::SetButtons);
  // A click on the row that is already current changes no current index, so this catches the case
  // currentChanged misses.
  connect(page_.grid(), &QAbstractItemView::clicked, this, &JobTableController::SetButtons);
}

int JobTableController::currentRow() const {
  const QModelIndex current = page_.grid()->currentIndex();
  return current.isValid() ? current.row() + 1 : 0;
}

void JobTableController::SetButtons() {
  const disk::ButtonStates states = buttonStates(currentRow());
  page_.removeButton()->setEnabled(states.remove);
  page_.fullButton()->setEnabled(states.backup);
  page_.incrementalButton()->setEnabled(states.backup);
}

void JobTableController::addJob() {
  const int row = appendJob();
  page_.model()->reload();
  // disk_column::Name serves both tables; the static_assert above keeps it equal to
  // ftp_column::Name.
  page_.grid()->setCurrentIndex(page_.model()->index(row - 1, core::disk_column::Name));
  SetButtons();
  emit changed();
}

void JobTableController::removeJob() {
  const int row = currentRow();
  if (row < 1 || row >= jobs_.rowCount()) return;
  // The question reads text 87, a space, the job's name and a question mark; only OK removes the
  // row.
  const QString question = texts_[87] + QLatin1Char(' ') + jobs_.cell(row, core::disk_column::Name) + QLatin1Char('?');
  if (dialogs_.ask(core::DialogIcon::Question, question, core::kButtonOk | core::kButtonCancel) != core::kButtonOk) {
    return;
  }
  jobs_.removeRow(row);
  page_.model()->reload();
  SetButtons();
  emit changed();
}

void JobTableController::setAll(bool active) {
  // The Active flags are set from `active`, and the reload then repaints the row styles.
  disk::setAllActive(jobs_, active);
  page_.model()->reload();
  SetButtons();
  emit changed();
}

}  // namespace arkwell::gui
