/*
 * Runs jobs one at a time on a dedicated QThread, whose event loop delivers them as queued calls
 * on context_. running_ and stopping_, guarded by mutex_, decide whether a job is accepted, and
 * changed_ wakes waitIdle when a job ends. request marks the job running on the caller's thread
 * and queues execute; execute clears the mark after the job or after dropping it. stop queues a
 * final call that quits the thread behind every call already queued.
 */
#include "agent/AgentWorker.h"

#include <chrono>

namespace arkwell::agent {

AgentWorker::AgentWorker(StatusBoard& board) : board_(board), context_(new QObject) {
  thread_.setObjectName(QStringLiteral("AgentWorker"));
  // context_ must belong to thread_ before jobs are queued, or they would run on the thread that
  // owns it.
  context_->moveToThread(&thread_);
  thread_.start();
}

AgentWorker::~AgentWorker() {
  stop();
  // Deleting context_ is only done after stop() has waited for its thread to end.
  delete context_;  // its thread has ended
}

bool AgentWorker::request(Job job) {
  {
    const std::lock_guard lock(mutex_);
    // running_ is tested and set under one lock, so of two callers racing here only one is
    // accepted.
    if (stopping_ || running_) return false;
    running_ = true;
  }
  board_.update([](AgentStatusRecord& r) { r.Busy = true; });
  QMetaObject::invokeMethod(
      context_, [this, job = std::move(job)] { execute(job); }, Qt::QueuedConnection);
  return true;
}

void AgentWorker::execute(const Job& job) {
  bool dropped = false;
  {
    const std::lock_guard lock(mutex_);
    // Accepted but not begun when the agent began to end: dropped.
    dropped = stopping_;
  }
  if (!dropped) job();
  {
    const std::lock_guard lock(mutex_);
    // running_ is cleared even for a dropped job, so waitIdle and later requests see the worker
    // idle.
    running_ = false;
  }
  board_.update([](AgentStatusRecord& r) { r.Busy = false; });
  changed_.notify_all();
}

bool AgentWorker::runHere(const Job& job) {
  {
    const std::lock_guard lock(mutex_);
    if (stopping_ || running_) return false;
    running_ = true;
  }
  job();
  {
    const std::lock_guard lock(mutex_);
    running_ = false;
  }
  changed_.notify_all();
  return true;
}

void AgentWorker::call(const Job& job) {
  // Once the thread has ended, this does nothing; a blocking queued call from thread_ itself would
  // deadlock.
  if (thread_.isRunning()) QMetaObject::invokeMethod(context_, job, Qt::BlockingQueuedConnection);
}

bool AgentWorker::busy() const {
  const std::lock_guard lock(mutex_);
  return running_;
}

bool AgentWorker::stopping() const {
  const std::lock_guard lock(mutex_);
  return stopping_;
}

bool AgentWorker::waitIdle(int ms) const {
  std::unique_lock lock(mutex_);
  // With the predicate, wait_for returns false only when the timeout passes while a job still
  // runs.
  return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !running_; });
}

void AgentWorker::stop(const Job& last) {
  {
    const std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  // When the thread is not running, last is never run.
  if (!thread_.isRunning()) return;
  // Queued behind the running job and any accepted one, so it runs after them.
  QMetaObject::invokeMethod(
      context_,
      [this, last] {
        if (last) last();
        thread_.quit();
      },
      Qt::QueuedConnection);
  // The main thread blocks here until the running job, any dropped one and last have all been
  // handled.
  thread_.wait();
}

}  // namespace arkwell::agent
