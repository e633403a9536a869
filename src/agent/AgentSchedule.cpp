/*
 * Runs the agent's schedule from the configured codes. Each code becomes one table row marked not
 * busy, with only its code cell filled. On each timer tick, schedtimerTimer lets the scheduler
 * look at the current time, then takes due rows one at a time. A row that asks for no backup is
 * marked started and skipped. A row that `start` accepts is marked started and ends the tick. A
 * row that `start` refuses stays due for the next tick, with its wait logged once per code.
 */
#include "agent/AgentSchedule.h"

#include "core/Clock.h"
#include "core/JobTableLayouts.h"

namespace arkwell::agent {

namespace sc = core::schedule_column;

AgentSchedule::AgentSchedule(const QStringList& codes, const QString& memoryFile, QObject* parent)
    : QObject(parent), table_(core::scheduleTableLayout().designTable()) {
  scheduler_.problem = [this](const QString& text) { say(text); };
  if (!memoryFile.isEmpty()) scheduler_.setMemoryFile(memoryFile);
  // The code is all the configuration tells of a row; the scheduler reads no other cell.
  for (const QString& code : codes) {
    // Every cell except Busy and Code stays empty.
    QStringList cells(sc::Count);
    cells[sc::Busy] = QStringLiteral("N");
    cells[sc::Code] = code;
    table_.appendRow(cells);
  }
  connect(&timer_, &QTimer::timeout, this, &AgentSchedule::schedtimerTimer);
}

void AgentSchedule::say(const QString& text) const {
  if (log) log(text);
}

void AgentSchedule::begin(int intervalMs) {
  timer_.start(intervalMs);
}

void AgentSchedule::end() {
  timer_.stop();
}

void AgentSchedule::schedtimerTimer() {
  scheduler_.lookAt(table_, core::currentDateTime());
  // Only rows that request nothing let the loop continue; the first row that needs a backup ends
  // the tick either way.
  while (const std::optional<schedule::Scheduler::Start> due = scheduler_.next(table_)) {
    const QString code = table_.cell(due->row, core::schedule_column::Code);
    if (!due->requests.anyBackup()) {
      // As in the window: marked as started, but nothing to run and no power-off.
      scheduler_.started(table_, *due);
      say(QStringLiteral("schedule row %1 is due but asks for no backup").arg(due->row));
      continue;
    }
    if (!start || !start(due->row, due->requests)) {
      // The wait is logged once per code until that code finally starts.
      if (!toldWaiting_.contains(code)) {
        toldWaiting_ << code;
        say(QStringLiteral("schedule row %1 (%2) waits: a backup is busy")
                .arg(due->row)
                .arg(schedule::scheduleStatusText(due->requests).trimmed()));
      }
      // Without calling started(), the row stays due and is offered again on the next tick.
      return;
    }
    toldWaiting_.removeAll(code);
    scheduler_.started(table_, *due);
    return;
  }
}

}  // namespace arkwell::agent
