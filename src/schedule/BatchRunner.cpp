#include "schedule/BatchRunner.h"

#include <QFile>
#include <QStringList>
#include <QThread>

#include "core/Shutdown.h"
#include "report/RunReport.h"

namespace arkwell::schedule {

BatchRunner::BatchRunner(core::RunHost& host, disk::DiskBackupRun& disk, ftp::FtpBackupRun& ftp)
    : pause([](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }), host_(host), disk_(disk), ftp_(ftp) {}

QString BatchOutcome::summary() const {
  QStringList parts;
  if (!failures.isEmpty()) parts << QStringLiteral("backup failed: ") + failures.join(QStringLiteral("; "));
  if (!report.saveError.isEmpty()) parts << report.saveError;
  if (!report.savedPath.isEmpty()) parts << QStringLiteral("report: ") + report.savedPath;
  return parts.join(QStringLiteral("; "));
}

BatchOutcome BatchRunner::Timer1Timer(const core::RunRequests& requests, bool autoRun, bool& closing) {
  BatchOutcome outcome;
  const auto stopped = [this] { return stopRequested && stopRequested(); };
  const auto leftOut = [&](const QString& kind) {
    outcome.failures << kind + QStringLiteral(", left out: the batch was stopped");
  };
  host_.report().StartReport();
  for (const bool full : {true, false}) {
    const bool requested = full ? requests.RunFullDisk : requests.RunIncrDisk;
    const QString kind = full ? QStringLiteral("full disk backup") : QStringLiteral("incremental disk backup");
    if (requested && stopped()) {
      leftOut(kind);
    } else if (requested) {
      disk_.addRunHeading(full);
      disk_.StartDiskBackup();
      for (const QString& problem : disk_.outcome().problems())
        outcome.failures << kind + QStringLiteral(", ") + problem;
    }
    pause(kPauseMs);
  }
  for (const bool full : {true, false}) {
    const bool requested = full ? requests.RunFullFtp : requests.RunIncrFtp;
    const QString kind = full ? QStringLiteral("full FTP backup") : QStringLiteral("incremental FTP backup");
    if (requested && stopped()) {
      leftOut(kind);
      continue;
    }
    if (requested && !ftp_.runInBatch(full)) {
      // Another FTP run is still going: the batch ends here, but its report
      // is finished and a command-line start still closes (no power-off).
      outcome.failures << QStringLiteral("an FTP backup was already running");
      outcome.report = host_.EndReport();
      if (finished) finished(outcome);
      if (autoRun) {
        closing = true;
        if (closeWindow) closeWindow();
      }
      return outcome;
    }
    if (requested) {
      for (const QString& problem : ftp_.outcome().problems())
        outcome.failures << kind + QStringLiteral(", ") + problem;
    }
    if (full) pause(kPauseMs);
  }
  outcome.report = host_.EndReport();
  pause(kPauseMs);
  // Told before the power goes: what failed must be said while it still can be.
  if (finished) finished(outcome);
  if (stopped()) return outcome;
  if (autoRun || requests.ShutdownAfterRun) {
    closing = true;
    if (requests.ShutdownAfterRun) {
      // Saved before the power goes: the jobs' last-run stamps are in memory only.
      host_.SaveAllSettings();
      const core::PowerOffResult powerOff = core::ShutdownWindows(core::kPowerOff, stopRequested);
      if (!powerOff.succeeded()) {
        outcome.powerOffError = powerOff.error;
        outcome.failures << powerOff.error;
        addToSavedReport(outcome.report.savedPath, powerOff.error);
        if (powerOffFailed) powerOffFailed(powerOff.error);
      }
    }
    if (closeWindow) closeWindow();
  }
  return outcome;
}

void addToSavedReport(const QString& path, const QString& line) {
  if (path.isEmpty()) return;
  QFile file(path);
  // Reports end their lines with CR LF; a line that cannot be added is still said elsewhere.
  if (file.open(QIODevice::WriteOnly | QIODevice::Append)) file.write(line.toUtf8() + "\r\n");
}

}  // namespace arkwell::schedule
