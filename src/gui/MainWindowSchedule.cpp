// The schedule timer: at each tick the row due this minute is started
// through the runner, unless the agent schedules or work is in progress.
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
    return;
  }
  // A batch already waiting for the runner keeps its requests.
  if (runInProgress() || commandLineRunTimer_.isActive() || Closing) return;
  scheduleTimer_.stop();
  const auto start = scheduler_.schedtimerTimer(data_.schedule, core::currentDateTime());
  if (start) {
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
