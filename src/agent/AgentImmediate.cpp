/*
 * Runs the agent's immediate backup on the worker thread and reports through the host's show(),
 * which logs. start() loads the saved queue and watch times, hooks the backup's callbacks, starts
 * the folder monitors and then a repeating timer. Each tick is handed to the worker through
 * runHere. finish() must come last: it stops the timer and the monitors before a final run, so
 * nothing new is queued, and then saves what still waits.
 */
#include "agent/AgentImmediate.h"

#include <QDir>

#include "core/PathJoin.h"

namespace arkwell::agent {

AgentImmediate::AgentImmediate(immediate::ImmediateBackup& backup, const core::Table& queue, AgentWorker& worker,
                               AgentHost& host, QString dataFolder)
    : backup_(backup), queue_(queue), worker_(worker), host_(host), dataFolder_(std::move(dataFolder)) {}

void AgentImmediate::start(int minuteMs) {
  if (!dataFolder_.isEmpty()) {
    // The folder is created first so that the state files can be written into it.
    QDir().mkpath(dataFolder_);
    const QStringList problems =
        backup_.useStateFiles(core::joinPath(dataFolder_, immediate::kAgentQueueFileName),
                              core::joinPath(dataFolder_, immediate::kAgentWatchTimesFileName), true);
    for (const QString& problem : problems) host_.show(core::DialogIcon::Warning, problem);
  }
  // Set to the count just loaded, so queueChanged stays silent until the count moves away from it.
  toldWaiting_ = queue_.dataRowCount();
  if (toldWaiting_ > 0) {
    host_.show(core::DialogIcon::Information,
               QStringLiteral("immediate backup: %1 file(s) waiting from before the start").arg(toldWaiting_));
  }
  backup_.queueChanged = [this] {
    // Told when the number changes: a file saved again and again is one line.
    if (queue_.dataRowCount() == toldWaiting_) return;
    toldWaiting_ = queue_.dataRowCount();
    host_.show(core::DialogIcon::Information, QStringLiteral("immediate backup: %1 file(s) waiting").arg(toldWaiting_));
  };
  backup_.watchTold = [this](const QString& line) {
    host_.show(core::DialogIcon::Warning, QStringLiteral("immediate backup: ") + line);
  };
  // Folders that cannot be watched have been told by the host already.
  backup_.startWatching();
  host_.show(core::DialogIcon::Information,
             QStringLiteral("immediate backup: %1 watched folder(s)").arg(backup_.monitorCount()));
  timer_ = std::make_unique<QTimer>();
  // The tick itself does no work; it hands the run to the worker, which decides when, or whether,
  // it runs.
  QObject::connect(timer_.get(), &QTimer::timeout, [this] {
    worker_.runHere([this] {
      // An empty outcome means the tick did not run the backup, and nothing is logged.
      if (const auto outcome = backup_.IBTimerTimer(false)) tell(QStringLiteral("immediate backup"), *outcome);
    });
  });
  timer_->start(minuteMs);
}

void AgentImmediate::runNow() {
  tell(QStringLiteral("immediate backup now"), backup_.DoImmediateBackup());
}

void AgentImmediate::finish() {
  // The timer is destroyed first, so no tick can start a run while the final one is under way.
  timer_.reset();
  backup_.DestroyDirMonitors();
  tell(QStringLiteral("immediate backup at stop"), backup_.DoImmediateBackup());
  // Called after the final run, so the saved queue holds only what that run could not store.
  backup_.flushState();
}

void AgentImmediate::tell(const QString& run, const immediate::ImmediateRunOutcome& outcome) {
  // A run is logged only when it stored or removed something, but its problems are always logged.
  if (outcome.ran && (outcome.stored > 0 || outcome.removedVersions > 0)) {
    host_.show(core::DialogIcon::Information, QStringLiteral("%1: %2 file(s) stored, %3 old version(s) removed")
                                                  .arg(run)
                                                  .arg(outcome.stored)
                                                  .arg(outcome.removedVersions));
  }
  if (outcome.adopted > 0) {
    host_.show(core::DialogIcon::Information,
               QStringLiteral("%1: %2 version(s) that no list named were listed").arg(run).arg(outcome.adopted));
  }
  for (const QString& problem : outcome.problems)
    host_.show(core::DialogIcon::Warning, run + QStringLiteral(": ") + problem);
}

}  // namespace arkwell::agent
