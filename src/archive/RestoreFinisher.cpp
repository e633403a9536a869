#include "archive/RestoreFinisher.h"

#include <unistd.h>

#include <system_error>

#include "archive/ArchiveError.h"
#include "archive/BufferedFile.h"
#include "platform/DosDateTime.h"

namespace arkwell::archive {

namespace {
// Files are handed to the worker this many at a time: a hand-over may cost a
// wake-up, two system calls and a switch of threads, more than a file.
constexpr size_t kBatch = 16;
// Files waiting for the worker at most: bounds the memory and lets the reader
// run ahead of the worker by this many.
constexpr size_t kMaxWaiting = 4 * kBatch;

void discardUnfinished(FinishJob& job) {
  if (job.folderToClose >= 0) {
    ::close(job.folderToClose);
    return;
  }
  ::close(job.opened.fd);
  discard(job.opened);
  job.discarded = true;
}
}  // namespace

RestoreFinisher::~RestoreFinisher() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  if (worker_.joinable()) worker_.join();
  // Never handed over (the reader collects everything before it ends, so
  // only a walk cut short by an exception leaves any): none of them may stay.
  for (FinishJob& job : pending_) discardUnfinished(job);
  for (FinishJob& job : waiting_) discardUnfinished(job);
}

bool RestoreFinisher::ready() {
  if (worker_.joinable()) return true;
  try {
    worker_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    return false;  // no thread to be had: the reader finishes its files itself
  }
  return true;
}

void RestoreFinisher::push(FinishJob job) {
  pending_.push_back(std::move(job));
  if (pending_.size() >= kBatch) handOver();
}

void RestoreFinisher::closeFolderAfter(int folder) {
  if (!worker_.joinable()) {
    ::close(folder);
    return;
  }
  FinishJob job;
  job.folderToClose = folder;
  push(std::move(job));
}

void RestoreFinisher::handOver() {
  if (pending_.empty()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  readerWaiting_ = true;
  finished_.wait(lock, [this] { return waiting_.size() < kMaxWaiting; });
  readerWaiting_ = false;
  backlog_.fetch_add(pending_.size(), std::memory_order_relaxed);
  for (FinishJob& job : pending_) waiting_.push_back(std::move(job));
  pending_.clear();
  const bool wake = workerWaiting_;
  lock.unlock();
  if (wake) queued_.notify_one();
}

void RestoreFinisher::collect(std::vector<FinishJob>& finished, bool all) {
  finished.clear();
  if (!worker_.joinable()) return;  // never given a file
  if (all) handOver();
  std::unique_lock<std::mutex> lock(mutex_);
  if (all) {
    readerWaiting_ = true;
    finished_.wait(lock, [this] { return waiting_.empty() && working_ == 0; });
    readerWaiting_ = false;
  }
  finished.swap(done_);
}

void RestoreFinisher::run() {
  std::deque<FinishJob> batch;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    workerWaiting_ = true;
    queued_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    workerWaiting_ = false;
    if (waiting_.empty()) return;  // stopping, and all is finished
    batch.swap(waiting_);
    working_ = batch.size();
    bool failed = failed_;
    if (readerWaiting_) finished_.notify_all();  // room to wait in again
    lock.unlock();
    for (FinishJob& job : batch) {
      if (failed || job.folderToClose >= 0) {
        discardUnfinished(job);
      } else {
        finish(job);
        failed = !job.failure.empty() || !job.placed.failure.empty();
      }
      backlog_.fetch_sub(1, std::memory_order_relaxed);
    }
    lock.lock();
    failed_ = failed;
    for (FinishJob& job : batch) done_.push_back(std::move(job));
    batch.clear();
    working_ = 0;
    if (readerWaiting_) finished_.notify_all();
  }
}

void RestoreFinisher::finish(FinishJob& job) {
  OutputFile out;
  out.adopt(job.opened.fd, job.opened.path, 0);  // no buffer: the bytes are whole
  finishRestoredFile(out, job.bytes, job, true, {});
  job.bytes.clear();  // its room serves a later file
}

bool written(OutputFile& out, std::span<const char> rest, FinishJob& job) {
  try {
    out.write(rest.data(), rest.size());
    out.flush();
    return true;
  } catch (const FileIoError& ex) {
    job.failure = ex.what();
    return false;
  }
}

void finishRestoredFile(OutputFile& out, std::span<const char> rest, FinishJob& job, bool whole,
                        const std::function<void(int)>& placed) {
  bool kept = job.failure.empty() && written(out, rest, job) && whole;
  if (kept) {
    platform::setFileTime(out.fd(), job.moment);
    job.attempted = true;
    job.placed = putInPlace(job.opened);
    kept = job.placed.placed;
  }
  if (kept && placed) placed(out.fd());
  try {
    out.close();
  } catch (const FileIoError& ex) {
    if (job.failure.empty() && job.placed.failure.empty()) job.failure = ex.what();
  }
  if (!kept) discard(job.opened);
}

}  // namespace arkwell::archive
