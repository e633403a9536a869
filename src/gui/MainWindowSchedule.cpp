// The schedule timer: at each tick the rows due this minute join the waiting
// rows, and the next waiting row is started through the runner as soon as
// the window is free; while it is not, the status bar says what waits. An
// agent that answers schedules instead of the window.
#include <QLabel>

#include "core/Clock.h"
#include "gui/AgentController.h"
#include "gui/MainWindow.h"
#include "gui/ScheduleController.h"
#include "gui/TableModel.h"
#include "schedule/ScheduleRules.h"

namespace arkwell::gui {

void MainWindow::schedtimerTimer() {
  scheduleTimer_.setInterval(kScheduleMs);
  if (AgentInstalled) {
    agent_->showAgentState();
    if (!agent_->windowSchedules()) return;
  }
  if (Closing) return;
  scheduler_.lookAt(data_.schedule, core::currentDateTime());
  // A batch already waiting for the runner keeps its requests.
  if (runInProgress() || commandLineRunTimer_.isActive()) {
    const QStringList waiting = scheduler_.waitingTexts(data_.schedule);
    if (!waiting.isEmpty())
      statusPanes_[2]->setText(texts_[460] + QLatin1Char(' ') + waiting.join(QString()).trimmed());
    return;
  }
  scheduleTimer_.stop();
  if (const auto start = scheduler_.next(data_.schedule)) {
    scheduler_.started(data_.schedule, *start);
    scheduleModel_->reload();
    if (start->requests.anyBackup()) {
      requests = start->requests;
      statusPanes_[2]->setText(schedule::scheduleStatusText(requests));
      commandLineRunTimer_.start();
    }
  }
  scheduleTimer_.start();
}

}  // namespace arkwell::gui
