#include "gui/FtpJobsController.h"

#include "core/JobTableLayouts.h"
#include "ftp/FtpJobRules.h"
#include "gui/FolderCellDelegate.h"
#include "gui/pages/JobTablePage.h"

namespace arkwell::gui {

namespace col = core::ftp_column;

FtpJobsController::FtpJobsController(JobTablePage& page, core::ProgramData& data, const text::TextTable& texts,
                                     core::DialogService& dialogs, std::function<void(bool)> startRun, QObject* parent)
    : JobTableController(page, data.ftpJobs, texts, dialogs, std::move(startRun), parent), data_(data) {
  page_.model()->setCenteredColumns({col::Mask});
  page_.grid()->setItemDelegateForColumn(col::Source, new FolderCellDelegate(
                                                          dialogs_, [this] { return texts_[18]; }, this));
  SetButtons();
}

disk::ButtonStates FtpJobsController::buttonStates(int selectedRow) const {
  return ftp::SetFTPButtons(data_.ftpJobs, selectedRow, data_.settings);
}

int FtpJobsController::appendJob() {
  return ftp::addFtpJobRow(data_.ftpJobs, texts_[111], texts_[112]);
}

}  // namespace arkwell::gui
