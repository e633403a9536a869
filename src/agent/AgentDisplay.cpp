/*
 * Turns one status reply from the agent into the strings and flags the window shows. The busy flag
 * picks the state label and disables the run buttons; the disk or FTP flag picks the "currently"
 * line, the action and the direction text; the counters are printed as they arrive.
 */
#include "agent/AgentDisplay.h"

#include <algorithm>

namespace arkwell::agent {

AgentDisplay agentDisplay(const AgentStatusRecord& r, const text::TextTable& texts, const QDateTime& now) {
  AgentDisplay d;
  d.statusPane = r.AgentTag;
  d.stateLabel = texts.text(r.Busy ? 337 : 338);
  d.runButtonsEnabled = !r.Busy;
  if (r.DiskRunning) {
    // "Disk_" takes 5 of the 105 characters, so at most 100 characters of the name are shown, the
    // same as after "FTP_" within 104.
    d.currentlyLine = (QStringLiteral("Disk_") + r.CurrentName).left(105);
    d.action = QStringLiteral("Service: Backup");
    d.toFrom = texts.text(8);
  } else if (r.FtpRunning) {
    d.currentlyLine = (QStringLiteral("FTP_") + r.CurrentName).left(104);
    d.action = QStringLiteral("Service: Backup");
    d.toFrom = texts.text(213);
  } else {
    d.action = QStringLiteral("Service: Idle");
  }
  // An immediate run overrides the disk or FTP line set above.
  if (r.ImmediateRunning) d.currentlyLine = QStringLiteral("Immediate");
  d.currentBackup = r.CurrentName;
  d.jobs = QStringLiteral("%1/%2").arg(r.JobsDone).arg(r.JobCount);
  if (r.DiskRunning || r.FtpRunning) d.mode = texts.text(r.Incremental ? 258 : 257);
  d.files = QString::number(r.FileCount);
  d.bytes = QString::number(r.ByteCount);
  if (r.DiskRunning || r.FtpRunning) {
    const QDateTime start = fromDateTimeValue(r.StartTime);
    // A start the agent's clock puts after ours shows as nothing elapsed.
    const qint64 seconds = start.isValid() ? std::max<qint64>(0, start.secsTo(now)) : -1;
    // Hours are not wrapped at 24: 3725 seconds shows as "01:02:05", 90000 seconds as "25:00:00".
    // An unreadable start time shows "-".
    d.time = seconds < 0 ? QStringLiteral("-")
                         : QStringLiteral("%1:%2:%3")
                               .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                               .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                               .arg(seconds % 60, 2, 10, QLatin1Char('0'));
  }
  return d;
}

}  // namespace arkwell::agent
