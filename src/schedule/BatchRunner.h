#pragma once
// The runner of requested backups (schedule rows and command-line switches):
// full disk, incremental disk, full FTP, incremental FTP, one after another
// in one report; then, for a command-line run or a power-off request, the
// program closes and the machine is powered off when asked.
#include <functional>

#include "core/CommandLine.h"
#include "core/RunHost.h"
#include "disk/DiskBackupRun.h"
#include "ftp/FtpBackupRun.h"

namespace arkwell::schedule {

// What became of a batch: every failed run or job, and where the report went.
struct BatchOutcome {
  QStringList failures;  // the power-off's failure among them
  core::ReportEnd report;
  QString powerOffError;  // the power-off command failed or was stopped
  bool succeeded() const { return failures.isEmpty() && report.saveError.isEmpty(); }
  int exitCode() const { return succeeded() ? 0 : 1; }
  // One line for the command line: what failed and where the report is.
  QString summary() const;
};

class BatchRunner {
 public:
  static constexpr int kPauseMs = 1000;

  BatchRunner(core::RunHost& host, disk::DiskBackupRun& disk, ftp::FtpBackupRun& ftp);

  // The pause between steps; a plain sleep that handles no events.
  std::function<void(int ms)> pause;
  // Closes the program's window.
  std::function<void()> closeWindow;
  // Told how the batch went, before the machine is powered off or the
  // window closes.
  std::function<void(const BatchOutcome&)> finished;
  // Told after `finished` when the power-off command failed, hung or was
  // stopped (the error names it); the window closes all the same.
  std::function<void(const QString& error)> powerOffFailed;
  // Asked before each step (null: never): once it says so, the backups not
  // begun are left out (each a failure), the report is finished, and
  // nothing closes or powers off.
  std::function<bool()> stopRequested;

  // Runs the requests. `closing` is set when the program is to close. A
  // power-off command that fails, or does not end in its bounded wait, is a
  // failure of the batch, added to its saved report.
  BatchOutcome Timer1Timer(const core::RunRequests& requests, bool autoRun, bool& closing);

 private:
  core::RunHost& host_;
  disk::DiskBackupRun& disk_;
  ftp::FtpBackupRun& ftp_;
};

// Adds `line` to the end of the saved report at `path` (nothing when the
// report was not saved): for what happens after the report was finished.
void addToSavedReport(const QString& path, const QString& line);

}  // namespace arkwell::schedule
