#pragma once
// The agent's one worker thread, with its own event loop: it runs one job at
// a time (a disk, FTP or immediate backup, a scheduled batch), so the status
// link on the main thread answers while it works, and it is the only thread
// that touches the runs, the immediate backup's monitors, queue and timer.
// A job never lets events run, so nothing else starts inside it. A request
// while a job runs is refused; the board shows the agent busy from the
// moment a job is accepted, so the reply to the request that started it
// already says so.
#include <QThread>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "agent/StatusBoard.h"

namespace arkwell::agent {

class AgentWorker {
 public:
  using Job = std::function<void()>;

  explicit AgentWorker(StatusBoard& board);
  // Stops (see stop()).
  ~AgentWorker();
  AgentWorker(const AgentWorker&) = delete;
  AgentWorker& operator=(const AgentWorker&) = delete;

  // Any thread: queues `job` when nothing runs; false (nothing started)
  // otherwise or after stop().
  bool request(Job job);
  // The worker thread only (its timers): runs `job` at once when nothing
  // runs; false otherwise. The board is left to the job's host.
  bool runHere(const Job& job);
  // Runs `job` on the worker thread and waits for it: for setting up what
  // lives there. Not from the worker thread itself.
  void call(const Job& job);
  bool busy() const;
  // Waits until the running job has ended, at most `ms`; true when idle.
  bool waitIdle(int ms) const;

  // Takes no more jobs, waits for the running one to end (it sees the stop
  // through its own means, the host's stop request), drops one accepted but
  // not begun, runs `last` on the worker thread and ends the thread. Only
  // the first call does anything.
  void stop(const Job& last = {});
  // True once stop() was called.
  bool stopping() const;

 private:
  void execute(const Job& job);

  StatusBoard& board_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool running_ = false;  // a job accepted or running
  bool stopping_ = false;
  QThread thread_;
  QObject* context_;  // lives on thread_: queued jobs are its events
};

}  // namespace arkwell::agent
