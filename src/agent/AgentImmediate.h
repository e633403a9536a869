#pragma once
// The agent's own immediate backup: the monitors on the watched folders of
// its configuration, the queue they fill and the minute timer that works it
// off (immediate::ImmediateBackup, as the window drives it). Everything here
// lives and runs on the worker thread, the only thread that touches the
// immediate backup; a tick while a job runs waits for its end, and one that
// finds the worker busy is left out, as the window's timer skips busy times.
#include <QTimer>
#include <memory>

#include "agent/AgentHost.h"
#include "agent/AgentWorker.h"
#include "immediate/ImmediateBackup.h"

namespace arkwell::agent {

class AgentImmediate {
 public:
  static constexpr int kMinuteMs = 60000;

  // `queue`: the table of waiting files the backup fills.
  AgentImmediate(immediate::ImmediateBackup& backup, const core::Table& queue, AgentWorker& worker, AgentHost& host);

  // On the worker thread: starts the monitors and a timer ticking every
  // `minuteMs` (the minutes the run interval counts).
  void start(int minuteMs = kMinuteMs);
  // On the worker thread: one run now (the run-now command).
  void runNow();
  // On the worker thread, at the agent's end: stops the timer and the
  // monitors and stores the waiting files once more, as the window does at
  // its close (the agent's queue lives only in memory).
  void finish();

 private:
  // Logs what a run stored and every file it could not store.
  void tell(const QString& run, const immediate::ImmediateRunOutcome& outcome);

  immediate::ImmediateBackup& backup_;
  const core::Table& queue_;
  int toldWaiting_ = 0;
  AgentWorker& worker_;
  AgentHost& host_;
  std::unique_ptr<QTimer> timer_;  // made on the worker thread, so it ticks there
};

}  // namespace arkwell::agent
