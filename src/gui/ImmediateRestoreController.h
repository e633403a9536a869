#pragma once
// The immediate-restore page at work: the stored versions listed when the
// page is shown, the filter, and Restore (also a double click on a row).
// The restoring belongs to immediate::ImmediateRestore.
#include <QObject>

#include "core/RunHost.h"
#include "immediate/ImmediateRestore.h"

namespace arkwell::gui {

class ImmediateRestorePage;

class ImmediateRestoreController : public QObject {
  Q_OBJECT
 public:
  ImmediateRestoreController(ImmediateRestorePage& page, core::RunHost& host, immediate::ImmediateRestore& restore,
                             QObject* parent = nullptr);

  void pageShown();
  void RzEdit1Change();
  void btRestoreIBClick();

 private:
  ImmediateRestorePage& page_;
  core::RunHost& host_;
  immediate::ImmediateRestore& restore_;
};

}  // namespace arkwell::gui
