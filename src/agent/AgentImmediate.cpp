#include "agent/AgentImmediate.h"

namespace arkwell::agent {

AgentImmediate::AgentImmediate(immediate::ImmediateBackup& backup, const core::Table& queue, AgentWorker& worker,
                               AgentHost& host)
    : backup_(backup), queue_(queue), worker_(worker), host_(host) {}

void AgentImmediate::start(int minuteMs) {
  toldWaiting_ = queue_.dataRowCount();
  backup_.queueChanged = [this] {
    // Told when the number changes: a file saved again and again is one line.
    if (queue_.dataRowCount() == toldWaiting_) return;
    toldWaiting_ = queue_.dataRowCount();
    host_.show(core::DialogIcon::Information, QStringLiteral("immediate backup: %1 file(s) waiting").arg(toldWaiting_));
  };
  // Folders that cannot be watched have been told by the host already.
  backup_.CreateDirmonitors();
  host_.show(core::DialogIcon::Information,
             QStringLiteral("immediate backup: %1 watched folder(s)").arg(backup_.monitorCount()));
  timer_ = std::make_unique<QTimer>();
  QObject::connect(timer_.get(), &QTimer::timeout, [this] {
    worker_.runHere([this] {
      if (const auto outcome = backup_.IBTimerTimer(false)) tell(QStringLiteral("immediate backup"), *outcome);
    });
  });
  timer_->start(minuteMs);
}

void AgentImmediate::runNow() {
  tell(QStringLiteral("immediate backup now"), backup_.DoImmediateBackup());
}

void AgentImmediate::finish() {
  timer_.reset();
  backup_.DestroyDirMonitors();
  tell(QStringLiteral("immediate backup at stop"), backup_.DoImmediateBackup());
}

void AgentImmediate::tell(const QString& run, const immediate::ImmediateRunOutcome& outcome) {
  if (outcome.ran && (outcome.stored > 0 || outcome.removedVersions > 0)) {
    host_.show(core::DialogIcon::Information, QStringLiteral("%1: %2 file(s) stored, %3 old version(s) removed")
                                                  .arg(run)
                                                  .arg(outcome.stored)
                                                  .arg(outcome.removedVersions));
  }
  for (const QString& problem : outcome.problems)
    host_.show(core::DialogIcon::Warning, run + QStringLiteral(": ") + problem);
}

}  // namespace arkwell::agent
