#pragma once
// What the disk and FTP job pages share: Add, Remove (asked first), All, No,
// the button states after every change, and Full/Incr handed to `startRun`.
// A subclass gives the table's own rules.
#include <QObject>
#include <functional>

#include "core/DialogService.h"
#include "core/Table.h"
#include "disk/DiskJobRules.h"
#include "text/TextTable.h"

namespace arkwell::gui {

class JobTablePage;

class JobTableController : public QObject {
  Q_OBJECT
 public:
  // Recomputes which buttons are enabled.
  void SetButtons();
  void addJob();
  void removeJob();
  void setAll(bool active);

 signals:
  // The table was edited: the settings differ from what was saved.
  void changed();

 protected:
  JobTableController(JobTablePage& page, core::Table& jobs, const text::TextTable& texts, core::DialogService& dialogs,
                     std::function<void(bool full)> startRun, QObject* parent);

  virtual disk::ButtonStates buttonStates(int selectedRow) const = 0;
  // Appends a new job row and returns its table row.
  virtual int appendJob() = 0;
  int currentRow() const;  // table row of the selection, 0 when none

  JobTablePage& page_;
  core::Table& jobs_;
  const text::TextTable& texts_;
  core::DialogService& dialogs_;

 private:
  std::function<void(bool)> startRun_;
};

}  // namespace arkwell::gui
