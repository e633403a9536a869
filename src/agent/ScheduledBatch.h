#pragma once
// A due schedule row in the agent, on the worker thread: its backups one
// after another in one report (the window's batch runner), then, when the
// row asks for it, the shutdown delay ("SDDelay" seconds) and the power-off.
// The delay is waited before the report is finished, so the report tells it;
// the power-off comes after. A stop leaves the backups not begun out and
// cancels the power-off.
#include "agent/AgentHost.h"
#include "core/CommandLine.h"
#include "disk/DiskBackupRun.h"
#include "ftp/FtpBackupRun.h"
#include "schedule/BatchRunner.h"

namespace arkwell::agent {

class ScheduledBatch {
 public:
  ScheduledBatch(AgentHost& host, const core::Settings& settings, disk::DiskBackupRun& disk, ftp::FtpBackupRun& ftp);

  // Runs row `row`'s backups; true when the power-off command was called.
  bool run(int row, const core::RunRequests& requests);

 private:
  // The shutdown delay; true when it passed without a stop.
  bool waitToPowerOff();

  AgentHost& host_;
  const core::Settings& settings_;
  schedule::BatchRunner runner_;
};

}  // namespace arkwell::agent
