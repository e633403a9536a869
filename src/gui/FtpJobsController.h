#pragma once
// The commands of the backup-to-FTP page: Add, Remove, All, No, the folder
// picker of the source cell, the button states, and the full and
// incremental buttons (which hand the run to `startRun`). The button states
// also depend on the server records: call SetFTPButtons() when the page is
// shown.
#include <QObject>
#include <functional>

#include "core/DialogService.h"
#include "core/ProgramData.h"
#include "text/TextTable.h"

namespace arkwell::gui {

class JobTablePage;

class FtpJobsController : public QObject {
  Q_OBJECT
 public:
  FtpJobsController(JobTablePage& page, core::ProgramData& data, const text::TextTable& texts,
                    core::DialogService& dialogs, std::function<void(bool full)> startRun, QObject* parent = nullptr);

  // Recomputes which buttons are enabled.
  void SetFTPButtons();
  void addJob();
  void removeJob();
  void setAll(bool active);

 signals:
  // The table was edited: the settings differ from what was saved.
  void changed();

 private:
  int currentRow() const;  // table row of the selection, 0 when none

  JobTablePage& page_;
  core::ProgramData& data_;
  const text::TextTable& texts_;
  core::DialogService& dialogs_;
  std::function<void(bool)> startRun_;
};

}  // namespace arkwell::gui
