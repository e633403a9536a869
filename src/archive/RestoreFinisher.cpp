#include "archive/RestoreFinisher.h"

#include <unistd.h>

#include <system_error>

#include "archive/ArchiveError.h"
#include "archive/BufferedFile.h"
#include "platform/DosDateTime.h"

namespace arkwell::archive {

namespace {
// Files waiting at most: bounds the memory and lets the reader run ahead of
// the worker by this many.
constexpr size_t kMaxWaiting = 64;
}  // namespace

RestoreFinisher::~RestoreFinisher() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  if (worker_.joinable()) worker_.join();
  // Never taken by the worker (it finishes what is queued first, so only a
  // failed start leaves any): nothing of them may stay behind.
  for (FinishJob& job : waiting_) {
    ::close(job.opened.fd);
    discard(job.opened);
  }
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
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [this] { return waiting_.size() < kMaxWaiting; });
  waiting_.push_back(std::move(job));
  lock.unlock();
  queued_.notify_one();
}

void RestoreFinisher::collect(std::vector<FinishJob>& finished, bool all) {
  finished.clear();
  std::unique_lock<std::mutex> lock(mutex_);
  if (all) finished_.wait(lock, [this] { return waiting_.empty() && working_ == 0; });
  finished.swap(done_);
}

bool RestoreFinisher::busy() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !waiting_.empty() || working_ != 0 || !done_.empty();
}

void RestoreFinisher::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (waiting_.empty()) return;  // stopping, and all is finished
    FinishJob job = std::move(waiting_.front());
    waiting_.pop_front();
    ++working_;
    const bool discardIt = failed_;
    lock.unlock();
    if (discardIt) {
      ::close(job.opened.fd);
      discard(job.opened);
      job.discarded = true;
    } else {
      finish(job);
    }
    lock.lock();
    if (!job.failure.empty() || !job.placed.failure.empty()) failed_ = true;
    done_.push_back(std::move(job));
    --working_;
    finished_.notify_all();
  }
}

// As the reader finishes a file itself: write, date, put in place, close;
// a file not put in place goes.
void RestoreFinisher::finish(FinishJob& job) {
  OutputFile out;
  out.adopt(job.opened.fd, job.target, 0);  // no buffer: the bytes are whole
  bool kept = true;
  try {
    out.write(job.bytes.data(), job.bytes.size());
    platform::setFileTime(out.fd(), job.moment);
    job.attempted = true;
    job.placed = putInPlace(job.opened);
    kept = job.placed.placed;
  } catch (const FileIoError& ex) {
    kept = false;
    job.failure = ex.what();
  }
  try {
    out.close();
  } catch (const FileIoError& ex) {
    if (job.failure.empty() && job.placed.failure.empty()) job.failure = ex.what();
  }
  if (!kept) discard(job.opened);
  job.bytes = {};
}

}  // namespace arkwell::archive
