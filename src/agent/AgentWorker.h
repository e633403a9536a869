#pragma once
// The agent's one worker thread: runs one requested job at a time (a disk,
// FTP or immediate backup, a scheduled batch), so the status link on the
// main thread answers while it works. A request while a job runs is refused;
// the board shows the agent busy from the moment a job is accepted, so the
// reply to the request that started it already says so.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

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

  // Takes `job` when nothing runs; false (nothing started) otherwise or
  // after stop().
  bool request(Job job);
  bool busy() const;
  // Waits until the running job has ended, at most `ms`; true when idle.
  bool waitIdle(int ms) const;

  // Called from stop() while a job runs, to make it end at its next step
  // (the runs' abort).
  std::function<void()> abortRunning;
  // Asks the running job to end, waits for it and ends the thread.
  void stop();

 private:
  void loop();

  StatusBoard& board_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::optional<Job> next_;
  bool running_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace arkwell::agent
