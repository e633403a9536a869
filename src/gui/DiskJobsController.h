#pragma once
// The commands of the backup-to-disk page (see JobTableController), with the
// folder pickers of the source and destination cells.
#include "core/ProgramData.h"
#include "gui/JobTableController.h"

namespace arkwell::gui {

class DiskJobsController : public JobTableController {
 public:
  DiskJobsController(JobTablePage& page, core::ProgramData& data, const text::TextTable& texts,
                     core::DialogService& dialogs, std::function<void(bool full)> startRun, QObject* parent = nullptr);

 protected:
  disk::ButtonStates buttonStates(int selectedRow) const override;
  int appendJob() override;

 private:
  core::ProgramData& data_;
};

}  // namespace arkwell::gui
