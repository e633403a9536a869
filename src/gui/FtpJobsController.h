#pragma once
// The commands of the backup-to-FTP page (see JobTableController), with the
// folder picker of the source cell. The button states also depend on the
// server records: call SetFTPButtons() when the page is shown.
#include "core/ProgramData.h"
#include "gui/JobTableController.h"

namespace arkwell::gui {

class FtpJobsController : public JobTableController {
 public:
  FtpJobsController(JobTablePage& page, core::ProgramData& data, const text::TextTable& texts,
                    core::DialogService& dialogs, std::function<void(bool full)> startRun, QObject* parent = nullptr);

  void SetFTPButtons() { SetButtons(); }

 protected:
  disk::ButtonStates buttonStates(int selectedRow) const override;
  int appendJob() override;

 private:
  core::ProgramData& data_;
};

}  // namespace arkwell::gui
