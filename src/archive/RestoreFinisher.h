#pragma once
// Puts whole restored files in place on a thread of its own while the reader
// goes on reading and inflating the next ones: writing, dating, naming and
// closing a small file cost more system calls than inflating it. A file comes
// with its bytes, or written already while the worker is behind, so that the
// work splits evenly between both threads. Files are
// finished strictly in the order they come and handed back in that order, so
// the reader reports each as if it had done the work itself. After a file
// that failed, the files after it are discarded, not placed, as a restore that
// stopped there would have left them. The worker starts with the first file;
// files are handed to it in batches. Driven by one thread, the reader.
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "archive/BufferedFile.h"
#include "archive/RestoreOutput.h"

namespace arkwell::archive {

// A whole restored file on its way into place, and what became of it.
struct FinishJob {
  RestoreOpen opened;       // its descriptor, open for writing, becomes the job's
  std::string storedName;   // as the archive names it
  std::vector<char> bytes;  // still to be written
  std::time_t moment = 0;   // both of its times

  // What became of it.
  bool attempted = false;  // written whole and put in place, or tried to
  Placement placed;
  std::string failure;     // writing or closing failed
  bool discarded = false;  // after an earlier failure: nothing was done with it

  // Instead of a file: a folder to close once the files before it are in place.
  int folderToClose = -1;
};

// Writes `rest` and what `out` holds; false, with the failure in `job`, when
// it cannot.
bool written(OutputFile& out, std::span<const char> rest, FinishJob& job);
// Finishes a restored file, on the reader's thread or the finisher's: writes
// `rest` and what `out` holds; when `whole` and nothing failed so far, dates
// it, puts it in place and, once there, hands its descriptor to `placed` (may
// be empty); closes it. One not put in place goes. What became of it goes
// into `job`.
void finishRestoredFile(OutputFile& out, std::span<const char> rest, FinishJob& job, bool whole,
                        const std::function<void(int)>& placed);

class RestoreFinisher {
 public:
  RestoreFinisher() = default;
  // Finishes what is queued and stops the worker.
  ~RestoreFinisher();
  RestoreFinisher(const RestoreFinisher&) = delete;
  RestoreFinisher& operator=(const RestoreFinisher&) = delete;

  // Whether files can be queued: the worker runs (started at the first call).
  bool ready();
  // Queues a file (only once ready); waits while many are queued.
  void push(FinishJob job);
  // Whether many files wait for the worker: the reader had better write
  // the next ones itself.
  bool behind() const { return backlog_.load(std::memory_order_relaxed) >= kBehind; }
  // Closes a folder once the files queued before it are finished; at once
  // when none was ever queued.
  void closeFolderAfter(int folder);
  // The files finished since the last call, in order, into `finished`
  // (cleared first); with `all`, hands over and waits until every queued file
  // is finished. Nothing at all before the first file was queued.
  void collect(std::vector<FinishJob>& finished, bool all);

 private:
  // The reader's queued files go to the worker.
  void handOver();
  void run();
  static void finish(FinishJob& job);

  std::mutex mutex_;
  std::condition_variable queued_;    // work for the worker, or stopping
  std::condition_variable finished_;  // a file finished
  std::vector<FinishJob> pending_;    // the reader's, not handed over yet
  std::deque<FinishJob> waiting_;
  std::vector<FinishJob> done_;
  size_t working_ = 0;  // taken by the worker, not yet done
  bool failed_ = false;
  bool stopping_ = false;
  // Who sleeps: a side that does not is not woken (a wake-up is a system call).
  bool workerWaiting_ = false;
  bool readerWaiting_ = false;
  // Files handed over and not yet finished, for behind().
  std::atomic<size_t> backlog_{0};
  static constexpr size_t kBehind = 32;
  std::thread worker_;
};

}  // namespace arkwell::archive
