#pragma once
// The agent's stop (SIGTERM), asked for from the main thread and honoured
// by the worker thread at its next step: the runs see it through their
// host's pumpMessages, and the agent's own waits (the pauses of a batch, the
// shutdown delay) end at once when it comes. Never taken back.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace arkwell::agent {

class StopRequest {
 public:
  // Any thread.
  void request() {
    {
      const std::lock_guard lock(mutex_);
      requested_ = true;
    }
    changed_.notify_all();
  }
  bool requested() const { return requested_.load(); }
  // Waits `ms`; false when a stop came first or had come already.
  bool sleep(int64_t ms) const {
    std::unique_lock lock(mutex_);
    return !changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return requested_.load(); });
  }

 private:
  std::atomic<bool> requested_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
};

}  // namespace arkwell::agent
