#include "agent/AgentSchedule.h"

#include "core/Clock.h"
#include "core/JobTableLayouts.h"

namespace arkwell::agent {

namespace sc = core::schedule_column;

AgentSchedule::AgentSchedule(const QStringList& codes, QObject* parent)
    : QObject(parent), table_(core::scheduleTableLayout().designTable()) {
  // The code is all the configuration tells of a row; the scheduler reads no other cell.
  for (const QString& code : codes) {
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
  const std::optional<schedule::Scheduler::Start> due = scheduler_.schedtimerTimer(table_, core::currentDateTime());
  if (!due) return;
  const QString what = schedule::scheduleStatusText(due->requests).trimmed();
  if (!due->requests.anyBackup()) {
    // As in the window: marked as started, but nothing to run and no power-off.
    say(QStringLiteral("schedule row %1 is due but asks for no backup").arg(due->row));
    return;
  }
  if (!start || !start(due->row, due->requests)) {
    say(QStringLiteral("schedule row %1 (%2) skipped for this minute: a backup is busy").arg(due->row).arg(what));
  }
}

}  // namespace arkwell::agent
