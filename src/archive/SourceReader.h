#pragma once
// Reads the files of a backup in list order, block by block, and compresses
// each block. With more than one worker, worker threads open files ahead of
// their turn and read and compress their first block (most files of a home
// folder are no larger), while the calling thread reads the further blocks of
// large files ahead; blocks are handed back strictly in order. The calling
// thread does the same work whenever it would otherwise wait, so it is one of
// the workers. The blocks are exactly those a one-thread reader makes: block
// boundaries depend only on a file's contents and its size when opened. The
// number of blocks and files in flight is fixed, so memory does not grow with
// file or tree size.
//
// A file measured before (its size and time in `measured`) is opened ahead
// and read to that size without asking for its status; at its turn it is
// asked once, and a file that differs from its measure then counts as
// changed while read.
//
// Not thread-safe: one caller drives open/next/close.
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "archive/BlockCodec.h"
#include "archive/FolderCache.h"
#include "archive/PathList.h"
#include "archive/RawBuffer.h"
#include "archive/StoredStamps.h"

namespace arkwell::archive {

// Opens a source file for reading without blocking on FIFOs; only regular
// files qualify. Returns -1 with errno set otherwise.
int openSourceFile(const std::string& path, struct stat& st);

class SourceReader {
 public:
  struct Opened {
    int error = 0;  // errno when the file could not be opened
    struct stat st {};
  };
  struct Block {
    ssize_t got = 0;  // bytes read; -1 on a read error
    int error = 0;    // errno of a failed read
    CompressedBlock compressed;
  };

  // workers: threads that compress, the calling one included; <= 1 keeps
  // everything on the calling thread. measured: by index in `files`, for
  // files that have a measure (it must outlive the reader).
  SourceReader(const PathList& files, int zlibLevel, int workers, const StoredStamps* measured = nullptr);
  ~SourceReader();
  SourceReader(const SourceReader&) = delete;
  SourceReader& operator=(const SourceReader&) = delete;

  // File `index` takes its turn (files before it are passed over). A file
  // opened ahead and deleted since is gone (ENOENT), as it would be had it
  // been opened only now.
  Opened open(size_t index);
  // The next block of the current file, in order. The result stays valid
  // until the next call. Throws CompressionFailure for a failed block.
  Block next();
  // Whether the current file's size or modification time differs from what
  // they were when it was opened (it was written to while being read).
  bool changedSinceOpened() const;
  // The current file's turn ends.
  void close();

  static int defaultWorkers();

 private:
  struct Slot {
    RawBuffer input;
    RawBuffer output;
    ssize_t got = 0;
    int error = 0;
    std::atomic<bool> done{true};
    std::string failure;
    CompressedBlock result;
    // A file's first job: open it, then read and compress its first block.
    bool opensFile = false;
    bool measured = false;  // opened.st holds the file's measure: no status asked
    size_t fileIndex = 0;
    int fd = -1;
    Opened opened;
  };
  struct FileAhead {
    size_t index = 0;
    int fd = -1;
    Opened opened;
    Slot* opening = nullptr;  // its first job, until the file is taken over from it
    bool measured = false;    // opened.st is its measure, not asked of the open file
    int64_t remaining = 0;    // as the reader ahead counts it
    bool stopped = false;     // nothing more to read ahead for this file
    // Read to its size before its turn began: the status asked at its turn
    // also tells whether it changed while being read.
    bool readBeforeTurn = false;
    struct stat atTurn {};
    std::deque<Slot*> slots;
  };

  void fill();
  FileAhead& openNow(size_t index);
  void takeOver(FileAhead& file);
  void dropBack();
  void submit(const std::vector<Slot*>& batch);
  // Blocks are taken strictly in the order they were submitted, by workers
  // and by the caller alike; nullptr when none is waiting.
  Slot* claim();
  void waitDone(Slot* slot);
  void runSlot(BlockCompressor& compressor, FolderCache& folders, Slot& slot) const;
  void release(Slot* slot);
  // Every block read ahead for `file` goes back to the free slots.
  void releaseSlots(FileAhead& file);
  void closeFile(FileAhead& file);
  void dropFront();
  void releaseInUse();
  Block readNow(FileAhead& file);
  void workerLoop(int level);
  // The measure of file `index` into `st` (regular, size and time), if it
  // has one and the files are not taken out of order.
  bool measureOf(size_t index, struct stat& st);

  const PathList& files_;
  bool parallel_;
  std::deque<FileAhead> ahead_;
  size_t takenOver_ = 0;  // files at the front of ahead_ no longer waiting for their first job
  size_t nextToOpen_ = 0;
  bool opensPaused_ = false;  // no descriptor left: open no more ahead until the next turn
  std::vector<std::unique_ptr<Slot>> slots_;
  std::vector<Slot*> free_;
  Slot* inUse_ = nullptr;
  std::unique_ptr<BlockCompressor> local_;
  FolderCache callerFolders_;  // for the jobs the calling thread runs

  // Submitted blocks form a ring as large as the slot count: a block is
  // submitted only from a free slot, so at most that many wait unclaimed.
  std::vector<std::atomic<Slot*>> jobs_;
  std::atomic<uint64_t> produced_{0};
  std::atomic<uint64_t> claimed_{0};
  // Sleeping is the slow path: a wake-up is a system call and a context
  // switch, so submitters and workers only signal a side known to sleep.
  std::atomic<int> sleepers_{0};
  std::atomic<bool> callerWaiting_{false};
  std::mutex mutex_;
  std::condition_variable workReady_;
  std::condition_variable workDone_;
  bool stopping_ = false;
  std::vector<Slot*> batch_;
  std::vector<std::thread> workers_;

  std::unique_ptr<StoredStamps::Reader> measures_;
  StoredStamps::Stamp nextMeasure_;
  bool haveNextMeasure_ = false;
};

}  // namespace arkwell::archive
