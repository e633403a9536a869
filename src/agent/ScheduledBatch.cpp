/*
 * Runs one due schedule row on the worker thread through the batch runner and handles power-off
 * itself. The runner's pause sleeps on the host's stop request and then pumps messages, and
 * stopRequested reads the same request, so a stop cuts a batch short between steps. run() turns
 * off ShutdownAfterRun in its copy of the requests; when the row asked for power-off,
 * waitToPowerOff runs as the report ends, and power-off follows only when that wait finished
 * without a stop.
 */
#include "agent/ScheduledBatch.h"

#include <algorithm>

#include "core/Shutdown.h"

namespace arkwell::agent {

ScheduledBatch::ScheduledBatch(AgentHost& host, const core::Settings& settings, disk::DiskBackupRun& disk,
                               ftp::FtpBackupRun& ftp)
    : host_(host), settings_(settings), runner_(host, disk, ftp) {
  runner_.pause = [this](int ms) {
    host_.stopRequest().sleep(ms);
    host_.pumpMessages();  // a stop that came meanwhile is noted
  };
  runner_.stopRequested = [this] { return host_.stopRequest().requested(); };
}

bool ScheduledBatch::run(int row, const core::RunRequests& requests) {
  // The runner would power off at once; the agent waits the delay first.
  core::RunRequests runs = requests;
  runs.ShutdownAfterRun = false;
  bool powerOff = false;
  // The lambda captures the local powerOff by reference, so it must be cleared before run()
  // returns.
  if (requests.ShutdownAfterRun) host_.beforeReportEnds = [&] { powerOff = waitToPowerOff(); };
  bool closing = false;
  const schedule::BatchOutcome outcome = runner_.Timer1Timer(runs, false, closing);
  // The hook is cleared in every case, including when no report reached its end and the hook never
  // ran.
  host_.beforeReportEnds = nullptr;  // used up by the report, unless none was finished
  const QString summary = outcome.summary();
  host_.show(outcome.succeeded() ? core::DialogIcon::Information : core::DialogIcon::Error,
             QStringLiteral("schedule row %1 %2%3")
                 .arg(row)
                 .arg(outcome.succeeded() ? QStringLiteral("succeeded") : QStringLiteral("failed"))
                 .arg(summary.isEmpty() ? QString() : QStringLiteral(": ") + summary));
  // The result says whether power-off was tried, not whether the batch succeeded.
  if (!powerOff) return false;
  // A stop can still arrive after the delay has ended and while the report finishes.
  if (host_.stopRequest().requested()) {
    host_.show(core::DialogIcon::Information,
               QStringLiteral("schedule row %1: no power-off, the agent is stopping").arg(row));
    return false;
  }
  host_.show(core::DialogIcon::Information, QStringLiteral("schedule row %1: powering off").arg(row));
  // Bounded, and cut short by the agent's stop: a hanging command never keeps the agent busy.
  const core::PowerOffResult result =
      core::ShutdownWindows(core::kPowerOff, [this] { return host_.stopRequest().requested(); });
  if (!result.succeeded()) {
    host_.show(core::DialogIcon::Error, QStringLiteral("schedule row %1: %2").arg(row).arg(result.error));
    // A failed power-off is also appended to the report already saved, not only shown.
    schedule::addToSavedReport(outcome.report.savedPath, result.error);
  }
  return true;
}

bool ScheduledBatch::waitToPowerOff() {
  if (host_.stopRequest().requested()) {
    host_.note(QStringLiteral("no power-off: the agent is stopping"));
    return false;
  }
  // A negative delay becomes 0 s; a delay of 30 becomes a 30000 ms sleep, and the 64-bit product
  // keeps large delays from overflowing int.
  const int seconds = std::max(0, settings_.shutdownDelay);
  host_.note(QStringLiteral("power-off in %1 s (shutdown delay)").arg(seconds));
  // sleep returns false when the stop request ends it early, which means no power-off.
  if (!host_.stopRequest().sleep(seconds * int64_t{1000})) {
    host_.pumpMessages();
    host_.note(QStringLiteral("no power-off: the agent is stopping"));
    return false;
  }
  host_.note(QStringLiteral("shutdown delay over: power-off after this report"));
  return true;
}

}  // namespace arkwell::agent
