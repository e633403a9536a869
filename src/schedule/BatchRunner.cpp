#include "schedule/BatchRunner.h"

#include <QStringList>
#include <QThread>

#include "core/Shutdown.h"
#include "report/RunReport.h"

namespace arkwell::schedule {

BatchRunner::BatchRunner(core::RunHost& host, disk::DiskBackupRun& disk)
    : pause([](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }), host_(host), disk_(disk) {}

QString BatchOutcome::summary() const {
  QStringList parts;
  if (!failures.isEmpty()) parts << QStringLiteral("backup failed: ") + failures.join(QStringLiteral("; "));
  if (!report.saveError.isEmpty()) parts << report.saveError;
  if (!report.savedPath.isEmpty()) parts << QStringLiteral("report: ") + report.savedPath;
  return parts.join(QStringLiteral("; "));
}

BatchOutcome BatchRunner::Timer1Timer(const core::RunRequests& requests, bool autoRun, bool& closing) {
  BatchOutcome outcome;
  host_.report().StartReport();
  for (const bool full : {true, false}) {
    if (full ? requests.RunFullDisk : requests.RunIncrDisk) {
      disk_.addRunHeading(full);
      disk_.StartDiskBackup();
      const QString kind = full ? QStringLiteral("full disk backup") : QStringLiteral("incremental disk backup");
      for (const QString& problem : disk_.outcome().problems())
        outcome.failures << kind + QStringLiteral(", ") + problem;
    }
    pause(kPauseMs);
  }
  for (const bool full : {true, false}) {
    const bool requested = full ? requests.RunFullFtp : requests.RunIncrFtp;
    if (requested && !ftpBackup) outcome.failures << QStringLiteral("FTP backups are not available in this version");
    if (requested && ftpBackup && !ftpBackup(full)) {
      outcome.failures << QStringLiteral("an FTP backup was already running");
      if (finished) finished(outcome);
      return outcome;
    }
    if (full) pause(kPauseMs);
  }
  outcome.report = host_.EndReport();
  pause(kPauseMs);
  if (finished) finished(outcome);
  if (autoRun || requests.ShutdownAfterRun) {
    closing = true;
    if (requests.ShutdownAfterRun) {
      // Saved before the power goes: the jobs' last-run stamps are in memory only.
      host_.SaveAllSettings();
      core::ShutdownWindows(core::kPowerOff);
    }
    if (closeWindow) closeWindow();
  }
  return outcome;
}

}  // namespace arkwell::schedule
