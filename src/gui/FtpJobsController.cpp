#include "gui/FtpJobsController.h"

#include <QPushButton>

#include "core/JobTableLayouts.h"
#include "ftp/FtpJobRules.h"
#include "gui/FolderCellDelegate.h"
#include "gui/pages/JobTablePage.h"

namespace arkwell::gui {

namespace col = core::ftp_column;

FtpJobsController::FtpJobsController(JobTablePage& page, core::ProgramData& data, const text::TextTable& texts,
                                     core::DialogService& dialogs, std::function<void(bool)> startRun, QObject* parent)
    : QObject(parent), page_(page), data_(data), texts_(texts), dialogs_(dialogs), startRun_(std::move(startRun)) {
  TableModel* model = page_.model();
  model->setActiveRowStyle(true);
  model->setCenteredColumns({col::Mask});
  page_.grid()->setItemDelegateForColumn(col::Source, new FolderCellDelegate(
                                                          dialogs_, [this] { return texts_[18]; }, this));
  connect(page_.addButton(), &QPushButton::clicked, this, &FtpJobsController::addJob);
  connect(page_.removeButton(), &QPushButton::clicked, this, &FtpJobsController::removeJob);
  connect(page_.allButton(), &QPushButton::clicked, this, [this] { setAll(true); });
  connect(page_.noneButton(), &QPushButton::clicked, this, [this] { setAll(false); });
  connect(page_.fullButton(), &QPushButton::clicked, this, [this] { startRun_(true); });
  connect(page_.incrementalButton(), &QPushButton::clicked, this, [this] { startRun_(false); });
  connect(model, &TableModel::edited, this, [this] {
    // The row colours follow column 0.
    page_.grid()->viewport()->update();
    SetFTPButtons();
    emit changed();
  });
  connect(model, &TableModel::reloaded, this, &FtpJobsController::SetFTPButtons);
  connect(page_.grid()->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &FtpJobsController::SetFTPButtons);
  connect(page_.grid(), &QAbstractItemView::clicked, this, &FtpJobsController::SetFTPButtons);
  SetFTPButtons();
}

int FtpJobsController::currentRow() const {
  const QModelIndex current = page_.grid()->currentIndex();
  return current.isValid() ? current.row() + 1 : 0;
}

void FtpJobsController::SetFTPButtons() {
  const disk::ButtonStates states = ftp::SetFTPButtons(data_.ftpJobs, currentRow(), data_.settings);
  page_.removeButton()->setEnabled(states.remove);
  page_.fullButton()->setEnabled(states.backup);
  page_.incrementalButton()->setEnabled(states.backup);
}

void FtpJobsController::addJob() {
  const int row = ftp::addFtpJobRow(data_.ftpJobs, texts_[111], texts_[112]);
  page_.model()->reload();
  page_.grid()->setCurrentIndex(page_.model()->index(row - 1, col::Name));
  SetFTPButtons();
  emit changed();
}

void FtpJobsController::removeJob() {
  const int row = currentRow();
  if (row < 1 || row >= data_.ftpJobs.rowCount()) return;
  const QString question = texts_[87] + QLatin1Char(' ') + data_.ftpJobs.cell(row, col::Name) + QLatin1Char('?');
  if (dialogs_.ask(core::DialogIcon::Question, question, core::kButtonOk | core::kButtonCancel) != core::kButtonOk) {
    return;
  }
  data_.ftpJobs.removeRow(row);
  page_.model()->reload();
  SetFTPButtons();
  emit changed();
}

void FtpJobsController::setAll(bool active) {
  ftp::setAllActive(data_.ftpJobs, active);
  page_.model()->reload();
  SetFTPButtons();
  emit changed();
}

}  // namespace arkwell::gui
