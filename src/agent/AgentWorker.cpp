#include "agent/AgentWorker.h"

#include <chrono>

namespace arkwell::agent {

AgentWorker::AgentWorker(StatusBoard& board) : board_(board), thread_([this] { loop(); }) {}

AgentWorker::~AgentWorker() {
  stop();
}

bool AgentWorker::request(Job job) {
  {
    const std::lock_guard lock(mutex_);
    if (stopping_ || running_ || next_) return false;
    next_ = std::move(job);
  }
  board_.update([](AgentStatusRecord& r) { r.Busy = true; });
  changed_.notify_all();
  return true;
}

bool AgentWorker::busy() const {
  const std::lock_guard lock(mutex_);
  return running_ || next_.has_value();
}

bool AgentWorker::waitIdle(int ms) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !running_ && !next_; });
}

void AgentWorker::stop() {
  {
    const std::lock_guard lock(mutex_);
    if (stopping_ && !thread_.joinable()) return;
    stopping_ = true;
    // A job accepted but not begun is dropped: the agent is ending.
    next_.reset();
    if (running_ && abortRunning) abortRunning();
  }
  changed_.notify_all();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void AgentWorker::loop() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stopping_ || next_.has_value(); });
      if (stopping_) return;
      job = std::move(*next_);
      next_.reset();
      running_ = true;
    }
    job();
    {
      const std::lock_guard lock(mutex_);
      running_ = false;
    }
    board_.update([](AgentStatusRecord& r) { r.Busy = false; });
    changed_.notify_all();
  }
}

}  // namespace arkwell::agent
