#pragma once
// The schedule grid on the settings page at work: the day and time editors,
// Add line and Delete line, and the row codes kept up to date after every
// change. Which row starts when belongs to schedule::Scheduler.
#include <QObject>
#include <QStringList>

#include "core/Table.h"

namespace arkwell::gui {

class SchedulerSettingsPage;
class TableModel;

class ScheduleController : public QObject {
  Q_OBJECT
 public:
  // `dayTexts` are the window's day texts, refilled when the language changes.
  ScheduleController(SchedulerSettingsPage& page, TableModel& model, core::Table& schedule, const QStringList& dayTexts,
                     QObject* parent = nullptr);

  void CalcSchedule();
  void btAddScheduleClick();
  void btDelScheduleClick();

 signals:
  void changed();

 private:
  SchedulerSettingsPage& page_;
  TableModel& model_;
  core::Table& schedule_;
  const QStringList& dayTexts_;
};

}  // namespace arkwell::gui
