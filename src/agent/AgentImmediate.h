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

  // `queue`: the table of waiting files the backup fills. `dataFolder`:
  // where the agent keeps its queue and watch times (none when empty).
  AgentImmediate(immediate::ImmediateBackup& backup, const core::Table& queue, AgentWorker& worker, AgentHost& host,
                 QString dataFolder);

  // On the worker thread: reads the queue the agent saved, lists versions
  // that no list names, starts the monitors, queues what changed since each
  // folder was last watched, and starts a timer ticking every `minuteMs`
  // (the minutes the run interval counts).
  void start(int minuteMs = kMinuteMs);
  // On the worker thread: one run now (the run-now command).
  void runNow();
  // On the worker thread, at the agent's end: stops the timer and the
  // monitors, stores the waiting files once more, as the window does at its
  // close, and saves what still waits (the next start stores it).
  void finish();

 private:
  // Logs what a run stored and every file it could not store.
  void tell(const QString& run, const immediate::ImmediateRunOutcome& outcome);

  immediate::ImmediateBackup& backup_;
  const core::Table& queue_;
  int toldWaiting_ = 0;
  AgentWorker& worker_;
  AgentHost& host_;
  QString dataFolder_;
  std::unique_ptr<QTimer> timer_;  // made on the worker thread, so it ticks there
};

}  // namespace arkwell::agent
