/*
 * Adapts the shared job-table controller to the disk job table (`data.diskJobs`). It centres the
 * mask column and puts folder-picking delegates on the source and destination cells. It answers
 * the base class's two hooks, the button states for a selected row and the adding of a job row, by
 * passing them to the disk job rules.
 */
#include "gui/DiskJobsController.h"

#include "core/JobTableLayouts.h"
#include "disk/DiskJobRules.h"
#include "gui/FolderCellDelegate.h"
#include "gui/pages/JobTablePage.h"

namespace arkwell::gui {

namespace col = core::disk_column;

DiskJobsController::DiskJobsController(JobTablePage& page, core::ProgramData& data, const text::TextTable& texts,
                                       core::DialogService& dialogs, std::function<void(bool)> startRun,
                                       QObject* parent)
    : JobTableController(page, data.diskJobs, texts, dialogs, std::move(startRun), parent), data_(data) {
  page_.model()->setCenteredColumns({col::Mask});
  page_.grid()->setItemDelegateForColumn(col::Source, new FolderCellDelegate(
                                                          dialogs_, [this] { return texts_[18]; }, this));
  page_.grid()->setItemDelegateForColumn(col::Destination, new FolderCellDelegate(
                                                               dialogs_, [this] { return texts_[19]; }, this));
  // Sets the initial button states once the delegates and the `data_` reference are in place.
  SetButtons();
}

disk::ButtonStates DiskJobsController::buttonStates(int selectedRow) const {
  return disk::SetButtons(data_.diskJobs, selectedRow);
}

int DiskJobsController::appendJob() {
  // The new row takes two captions from the text table and the default folder from the settings.
  return disk::addJobRow(data_.diskJobs, texts_[111], texts_[112], data_.settings.defaultDir);
}

}  // namespace arkwell::gui
