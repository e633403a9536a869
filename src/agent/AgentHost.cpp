/*
 * Implements the run host for the agent, where no one can answer questions. Questions get a fixed
 * answer and messages are logged through say(). Run details, the busy state and the byte count are
 * written into the shared StatusBoard through update(). Debug-mode notes are held until the job's
 * report opens, and report() flushes them ahead of the run's first line. A stop request set on
 * another thread only takes effect when a run calls pumpMessages, which then calls onStop on the
 * worker thread.
 */
#include "agent/AgentHost.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/Clock.h"
#include "report/ReportFinisher.h"

namespace arkwell::agent {

using core::DetailField;
using core::RunKind;

AgentHost::AgentHost(StatusBoard& board, const core::ProgramData& data, const text::TextTable& texts)
    : board_(board), data_(data), texts_(texts) {}

void AgentHost::say(const QString& text) const {
  if (log) {
    log(text);
  } else {
    std::fprintf(stderr, "ArkwellBackupService: %s\n", qPrintable(text));
  }
}

void AgentHost::pumpMessages() {
  // Does nothing until a stop is requested, and does nothing while onStop itself is running.
  if (!stop_.requested() || inStop_) return;
  // Aborting pumps again: that inner call has nothing more to do.
  inStop_ = true;
  // stopNoted_ is never reset, so the "stop requested" note appears once per host.
  if (!stopNoted_) {
    stopNoted_ = true;
    note(QStringLiteral("stop requested"));
  }
  if (onStop) onStop();
  inStop_ = false;
}

void AgentHost::note(const QString& step) {
  const QString line = QStringLiteral("Agent: ") + step;
  say(line);
  // Outside debug mode a note only goes to the log.
  if (!data_.settings.debugMode) return;
  if (report_.isOpen()) {
    report_.AddReportLine(line);
  } else if (jobActive_) {
    // Held while a job runs but its report has not opened; a note made with no job active and no
    // report is logged only.
    heldNotes_ << line;
  }
}

report::RunReport& AgentHost::report() {
  // The run asks for its report to add its first line: the job's notes go first.
  if (report_.isOpen() && !heldNotes_.isEmpty()) {
    for (const QString& line : std::as_const(heldNotes_)) report_.AddReportLine(line);
    heldNotes_.clear();
  }
  return report_;
}

void AgentHost::setDetail(DetailField field, const QString& value) {
  switch (field) {
    case DetailField::CurrentBackup:
      // The run shows "-" for no current backup; the record stores that as an empty name.
      board_.update([&](AgentStatusRecord& r) { r.CurrentName = value == QLatin1String("-") ? QString() : value; });
      break;
    case DetailField::JobsDone: {
      // "3/7" gives JobsDone 3 and JobCount 7. A missing or non-numeric part reads as 0.
      const QStringList parts = value.split(QLatin1Char('/'));
      board_.update([&](AgentStatusRecord& r) {
        r.JobsDone = parts.value(0).trimmed().toInt();
        r.JobCount = parts.value(1).trimmed().toInt();
      });
      break;
    }
    case DetailField::TotalFiles:
      board_.update([&](AgentStatusRecord& r) { r.FileCount = value.trimmed().toInt(); });
      break;
    // Every other detail field is shown only in the window, not in the record.
    default: break;
  }
}

void AgentHost::setStoredBytes(int64_t bytes) {
  board_.update([&](AgentStatusRecord& r) { r.ByteCount = bytes; });
}

void AgentHost::showMessage(core::DialogIcon icon, const QString& text) {
  show(icon, text);
}

void AgentHost::setRunBusy(RunKind kind, bool busy) {
  // Taken before busy_ changes, so only the step from no run busy to some run busy resets the
  // counters below.
  const bool wasAny = runBusy(RunKind::DiskRun) || runBusy(RunKind::FtpRun) || runBusy(RunKind::ImmediateRun);
  busy_[kind] = busy;
  const bool disk = runBusy(RunKind::DiskRun);
  const bool ftp = runBusy(RunKind::FtpRun);
  const bool immediate = runBusy(RunKind::ImmediateRun);
  const double now = toDateTimeValue(core::currentDateTime());
  board_.update([&](AgentStatusRecord& r) {
    if (!wasAny && (disk || ftp || immediate)) {
      // A new run: the counts of the last one are not its own.
      r.StartTime = now;
      r.JobsDone = r.JobCount = r.FileCount = 0;
      r.ByteCount = 0;
      r.CurrentName.clear();
    }
    r.DiskRunning = disk;
    r.FtpRunning = ftp;
    r.ImmediateRunning = immediate;
    // Busy also stays true between runs while a job is active.
    r.Busy = anyBusy();
  });
}

void AgentHost::setJobActive(bool active) {
  jobActive_ = active;
  heldNotes_.clear();
  board_.update([&](AgentStatusRecord& r) { r.Busy = anyBusy(); });
}

bool AgentHost::anyBusy() const {
  // True while a job is active or any run kind is marked busy.
  return jobActive_ || std::any_of(busy_.cbegin(), busy_.cend(), [](bool b) { return b; });
}

bool AgentHost::runBusy(RunKind kind) const {
  return busy_.value(kind);
}

core::ReportEnd AgentHost::EndReport() {
  // The callback is cleared before it runs, so it runs at most once even if ending the report is
  // re-entered.
  if (beforeReportEnds) std::exchange(beforeReportEnds, nullptr)();
  // With no open report there is nothing to save or mail, so an empty ReportEnd is returned.
  if (!report_.isOpen()) return {};
  report();  // notes made before the report had a line of its own
  const report::FinishedReport finished = report::finishReport(
      report_, report::reportOptions(data_.settings, texts_.text(86)), core::currentDateTime(), sendMail);
  core::ReportEnd end{finished.savedPath, finished.saveError};
  if (!finished.saveError.isEmpty()) say(QStringLiteral("Report not saved: ") + finished.saveError);
  if (finished.mailFailed) say(texts_.text(86));
  return end;
}

int AgentHost::ask(core::DialogIcon, const QString& text, int buttons) {
  // The answer that changes nothing: No, Cancel, Ignore, else the first button.
  int answer = buttons & -buttons;
  for (int safe : {core::kButtonNo, core::kButtonCancel, core::kButtonNoToAll, core::kButtonIgnore}) {
    if (buttons & safe) {
      answer = safe;
      break;
    }
  }
  say(QStringLiteral("Question without an answer (%1): %2").arg(answer).arg(text));
  return answer;
}

void AgentHost::show(core::DialogIcon, const QString& text) {
  say(text);
}

}  // namespace arkwell::agent
