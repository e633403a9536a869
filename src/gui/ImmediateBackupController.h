#pragma once
// The immediate-backup page at work: Add, Remove (asked first), check boxes
// and folder cells that restart the monitors, the button states, the queue's
// pop-up menu, and Run now. The monitoring and storing belong to
// immediate::ImmediateBackup.
#include <QObject>
#include <functional>

#include "core/ProgramData.h"
#include "core/RunHost.h"
#include "immediate/ImmediateBackup.h"

class QAction;
class QMenu;

namespace arkwell::gui {

class ImmediateBackupPage;

class ImmediateBackupController : public QObject {
  Q_OBJECT
 public:
  ImmediateBackupController(ImmediateBackupPage& page, core::ProgramData& data, core::RunHost& host,
                            immediate::ImmediateBackup& backup, QObject* parent = nullptr);

  void SetIBButtons();
  void Button12Click();          // add a folder row
  void Button11Click();          // remove the selected row
  void btRunNowIBClick();        // store the queue now
  void Delete1Click();           // drop the selected queued file
  void PutinIgnorelist1Click();  // never queue the selected file again

  // Run now hands the run to the agent when it runs one; true when it did.
  std::function<bool()> handToAgent;

  QMenu* queueMenu() const { return queueMenu_; }

 signals:
  // The table or the ignore list was edited: the settings differ from what was saved.
  void changed();
  void ignoreListChanged();

 private:
  int currentRow() const;  // table row of the watched-folder selection, 0 when none
  // Table row of the queue selection; 0 when none or while a run uses the queue.
  int editableQueueRow() const;

  ImmediateBackupPage& page_;
  core::ProgramData& data_;
  core::RunHost& host_;
  immediate::ImmediateBackup& backup_;
  QMenu* queueMenu_;
  QAction* deleteAction_;
  QAction* ignoreAction_;
  bool runNowWaiting_ = false;
};

}  // namespace arkwell::gui
