#pragma once
// The agent's schedule: the row codes of its configuration as a schedule
// table, looked at every few seconds on the main thread with the window's
// rules and clock (schedule::Scheduler, core::currentDateTime). A due row
// that asks for a backup goes to `start`; when that refuses it (the worker
// is busy), the row waits and goes to `start` again at each look until it
// is taken: once, also when its next minute comes while it still waits.
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

#include "core/CommandLine.h"
#include "core/Table.h"
#include "schedule/ScheduleRules.h"

namespace arkwell::agent {

class AgentSchedule : public QObject {
  Q_OBJECT
 public:
  static constexpr int kTickMs = 3000;

  // `memoryFile`: where the minute each row last started is kept (empty:
  // in memory only), so a restart within that minute does not start it again.
  explicit AgentSchedule(const QStringList& codes, const QString& memoryFile = {}, QObject* parent = nullptr);

  // Hands a due row's backups to the worker; false when it is busy.
  std::function<bool(int row, const core::RunRequests& requests)> start;
  // Where the schedule's steps are told (the journal).
  std::function<void(const QString&)> log;

  // Looks every `intervalMs` from now on (the window's 3 s by default).
  void begin(int intervalMs = kTickMs);
  void end();
  // One look at the clock: starts the row due now, if any.
  void schedtimerTimer();

  // Row 0 the titles; the codes in column Code, the last started row "Y" in Busy.
  const core::Table& table() const { return table_; }

 private:
  void say(const QString& text) const;

  core::Table table_;
  schedule::Scheduler scheduler_;
  QStringList toldWaiting_;  // codes of the waiting rows already logged
  QTimer timer_;
};

}  // namespace arkwell::agent
