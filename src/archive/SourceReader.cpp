#include "archive/SourceReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "archive/ArchiveError.h"
#include "archive/ArchiveFormat.h"

namespace arkwell::archive {

namespace {

constexpr size_t kSlotsPerWorker = 16;
// Files held open ahead of their turn, whatever the number of workers: many
// cores must not eat up the process's file descriptors.
constexpr size_t kMaxFilesAhead = 64;
// A block takes tens of microseconds: a short spin usually sees it through
// without the system calls of sleeping and waking.
constexpr int kSpins = 200;

inline void pauseBriefly() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// Reads up to `size` bytes, repeated until full, at the end of the file, or
// once `expected` bytes (what the file held when opened) are in, so block
// boundaries never depend on how the kernel splits reads, and a file read to
// its size needs no further read to find its end. expected <= 0: no such limit.
ssize_t readBlock(int fd, char* buffer, size_t size, int64_t expected) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, buffer + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
    if (expected > 0 && static_cast<int64_t>(got) >= expected) break;
  }
  return static_cast<ssize_t>(got);
}

bool outOfDescriptors(int error) {
  return error == EMFILE || error == ENFILE;
}

}  // namespace

int openSourceFile(const std::string& path, struct stat& st) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return -1;
  }
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  return fd;
}

int SourceReader::defaultWorkers() {
  // Asked once: the answer is read from a system file, three system calls
  // that an archive of one small file would otherwise pay a few times.
  static const int workers = [] {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
  }();
  return workers;
}

SourceReader::SourceReader(const PathList& files, int zlibLevel, int workers, const StoredStamps* measured)
    : files_(files), parallel_(workers > 1) {
  if (measured != nullptr && parallel_) measures_ = std::make_unique<StoredStamps::Reader>(*measured);
  local_ = std::make_unique<BlockCompressor>(zlibLevel);
  const size_t slotCount = parallel_ ? kSlotsPerWorker * static_cast<size_t>(workers) : 1;
  for (size_t i = 0; i < slotCount; ++i) {
    auto slot = std::make_unique<Slot>();
    slot->input.resize(format::kBlockSize);
    slot->output.resize(format::kBlockSize);
    free_.push_back(slot.get());
    slots_.push_back(std::move(slot));
  }
  jobs_ = std::vector<std::atomic<Slot*>>(slotCount);
  if (parallel_) {
    workers_.reserve(static_cast<size_t>(workers));  // no allocation once threads run
    try {
      // The caller compresses too while it waits, so it counts as one worker.
      for (int i = 1; i < workers; ++i) {
        workers_.emplace_back([this, zlibLevel] { workerLoop(zlibLevel); });
      }
    } catch (const std::system_error&) {
      // No more threads to be had: the caller compresses what the others leave.
    }
  }
}

SourceReader::~SourceReader() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  workReady_.notify_all();
  for (std::thread& t : workers_) t.join();
  // Every job is done or was never taken by now.
  for (FileAhead& file : ahead_) {
    if (file.fd >= 0) ::close(file.fd);
  }
  for (const auto& slot : slots_) {
    if (slot->fd >= 0) ::close(slot->fd);
  }
}

SourceReader::Slot* SourceReader::claim() {
  uint64_t next = claimed_.load();
  while (next < produced_.load()) {
    // Read before claiming: once `next` is claimed its ring place may be reused.
    Slot* slot = jobs_[next % jobs_.size()].load();
    if (claimed_.compare_exchange_weak(next, next + 1)) return slot;
  }
  return nullptr;
}

void SourceReader::workerLoop(int level) {
  std::unique_ptr<BlockCompressor> compressor;
  FolderCache folders;
  std::string setupFailure;
  try {
    compressor = std::make_unique<BlockCompressor>(level);
  } catch (const CompressionFailure& ex) {
    setupFailure = ex.what();
  }
  for (;;) {
    Slot* slot = claim();
    for (int spin = 0; slot == nullptr && spin < kSpins; ++spin) {
      pauseBriefly();
      slot = claim();
    }
    if (slot == nullptr) {
      std::unique_lock<std::mutex> lock(mutex_);
      sleepers_.fetch_add(1);
      workReady_.wait(lock, [this] { return stopping_ || claimed_.load() < produced_.load(); });
      sleepers_.fetch_sub(1);
      if (stopping_) return;
      continue;
    }
    if (compressor) {
      runSlot(*compressor, folders, *slot);
    } else {
      slot->failure = setupFailure;
    }
    slot->done.store(true);
    if (callerWaiting_.load()) {
      { std::lock_guard<std::mutex> sync(mutex_); }
      workDone_.notify_all();
    }
  }
}

bool SourceReader::measureOf(size_t index, struct stat& st) {
  if (!measures_) return false;
  while (!haveNextMeasure_ || nextMeasure_.index < index) {
    haveNextMeasure_ = measures_->next(nextMeasure_);
    if (!haveNextMeasure_) {
      measures_.reset();
      return false;
    }
  }
  if (nextMeasure_.index != index) return false;  // none, or the files went back
  st = nextMeasure_.asStored;
  st.st_mode = S_IFREG;
  st.st_nlink = 1;
  return true;
}

void SourceReader::runSlot(BlockCompressor& compressor, FolderCache& folders, Slot& slot) const {
  if (slot.opensFile) {
    const std::string path = files_.at(slot.fileIndex);
    if (slot.measured) {
      // It was a regular file of that size: its status is asked at its turn.
      const char* name = nullptr;
      const int folder = folders.folderOf(path, name);
      slot.fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } else {
      slot.fd = openSourceFile(path, slot.opened.st);
    }
    if (slot.fd < 0) {
      slot.opened.error = errno == 0 ? EIO : errno;
      return;
    }
    const int64_t size = slot.opened.st.st_size;
    if (size <= 0) return;  // no block: the writer reads nothing of an empty file
    if (size > format::kBlockSize) {
      // Only files of several blocks gain from a larger read-ahead.
      ::posix_fadvise(slot.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    slot.got = readBlock(slot.fd, slot.input.data(), slot.input.size(), size);
    if (slot.got < 0) {
      slot.error = errno;
      return;
    }
  }
  try {
    slot.result = compressor.compress(slot.input.data(), static_cast<size_t>(slot.got), slot.output.data());
  } catch (const CompressionFailure& ex) {
    slot.failure = ex.what();
  }
}

void SourceReader::submit(const std::vector<Slot*>& batch) {
  if (batch.empty()) return;
  uint64_t next = produced_.load();
  for (Slot* slot : batch) {
    jobs_[next % jobs_.size()].store(slot);
    ++next;
  }
  produced_.store(next);
  if (sleepers_.load() > 0) {
    { std::lock_guard<std::mutex> sync(mutex_); }
    if (batch.size() == 1) {
      workReady_.notify_one();
    } else {
      workReady_.notify_all();
    }
  }
}

// The caller never just sleeps while blocks wait unclaimed: it compresses
// them itself, the one it waits for included.
void SourceReader::waitDone(Slot* slot) {
  while (!slot->done.load()) {
    if (Slot* other = claim()) {
      runSlot(*local_, callerFolders_, *other);
      other->done.store(true);
      continue;
    }
    for (int spin = 0; !slot->done.load() && spin < kSpins; ++spin) pauseBriefly();
    if (slot->done.load()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    callerWaiting_.store(true);
    workDone_.wait(lock, [slot] { return slot->done.load(); });
    callerWaiting_.store(false);
  }
}

void SourceReader::release(Slot* slot) {
  waitDone(slot);
  free_.push_back(slot);
}

SourceReader::FileAhead& SourceReader::openNow(size_t index) {
  FileAhead file;
  file.index = index;
  file.fd = openSourceFile(files_.at(index), file.opened.st);
  if (file.fd < 0) {
    file.opened.error = errno;
    file.stopped = true;
  } else {
    file.remaining = file.opened.st.st_size;
    if (file.remaining > format::kBlockSize) {
      ::posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    file.stopped = file.remaining <= 0;
  }
  nextToOpen_ = index + 1;
  ahead_.push_back(std::move(file));
  takenOver_ = ahead_.size();
  return ahead_.back();
}

// The file's first job is done: its descriptor and first block are the file's now.
void SourceReader::takeOver(FileAhead& file) {
  Slot* slot = file.opening;
  file.opening = nullptr;
  file.fd = slot->fd;
  slot->fd = -1;
  file.opened = slot->opened;
  file.measured = slot->measured;
  file.remaining = file.opened.st.st_size;
  if (file.fd < 0 || file.remaining <= 0) {
    file.stopped = true;
    free_.push_back(slot);
    // Out of descriptors: no more files are opened ahead until the next turn.
    if (outOfDescriptors(file.opened.error)) opensPaused_ = true;
    return;
  }
  file.slots.push_back(slot);
  if (slot->got < 0) {
    file.stopped = true;  // the writer reports the failed read in turn
    return;
  }
  file.remaining -= slot->got;
  // An empty read means the file shrank: the writer reads on by itself.
  file.stopped = file.remaining <= 0 || slot->got == 0;
}

// Fills the free slots: further blocks of files taken over (earliest first),
// then first jobs for the next files. One slot stays free for the writer's
// own reads of a file that shrank.
void SourceReader::fill() {
  if (!parallel_) return;
  while (takenOver_ < ahead_.size() && ahead_[takenOver_].opening->done.load()) {
    takeOver(ahead_[takenOver_]);
    ++takenOver_;
  }
  // Work is handed over in batches: while enough of it waits unclaimed the
  // workers are busy, and a hand-over of one job would only cost a wake-up.
  if (produced_.load() - claimed_.load() >= slots_.size() / 2) return;
  while (free_.size() > 1) {
    FileAhead* reading = nullptr;
    for (size_t i = 0; i < takenOver_; ++i) {
      if (!ahead_[i].stopped) {
        reading = &ahead_[i];
        break;
      }
    }
    Slot* slot = free_.back();
    if (reading != nullptr) {
      free_.pop_back();
      slot->opensFile = false;
      slot->failure.clear();
      slot->got = readBlock(reading->fd, slot->input.data(), slot->input.size(), reading->remaining);
      slot->error = slot->got < 0 ? errno : 0;
      reading->slots.push_back(slot);
      if (slot->got < 0) {
        slot->done = true;  // nothing to compress; the writer reports it in turn
        reading->stopped = true;
        continue;
      }
      reading->remaining -= slot->got;
      reading->stopped = reading->remaining <= 0 || slot->got == 0;
    } else if (nextToOpen_ < files_.size() && !opensPaused_ &&
               ahead_.size() < std::min(slots_.size(), kMaxFilesAhead)) {
      free_.pop_back();
      slot->opensFile = true;
      slot->fileIndex = nextToOpen_;
      slot->fd = -1;
      slot->opened = Opened{};
      slot->measured = measureOf(nextToOpen_, slot->opened.st);
      slot->got = 0;
      slot->error = 0;
      slot->failure.clear();
      FileAhead file;
      file.index = nextToOpen_++;
      file.opening = slot;
      ahead_.push_back(std::move(file));
    } else {
      break;
    }
    slot->done.store(false);
    batch_.push_back(slot);
  }
  submit(batch_);
  batch_.clear();
}

SourceReader::Opened SourceReader::open(size_t index) {
  releaseInUse();
  opensPaused_ = false;
  while (!ahead_.empty() && ahead_.front().index < index) dropFront();
  if (ahead_.empty() || ahead_.front().index != index) {
    // Not reached by the reader ahead (or passed over): start here.
    while (!ahead_.empty()) dropFront();
    openNow(index);
    return ahead_.front().opened;
  }
  FileAhead& file = ahead_.front();
  if (file.opening != nullptr) {
    waitDone(file.opening);
    takeOver(file);
    takenOver_ = std::max<size_t>(takenOver_, 1);
  }
  if (outOfDescriptors(file.opened.error)) {
    // Out of descriptors is no verdict on a file opened early: it is opened
    // again now that the files before it are closed, and without those after it.
    while (ahead_.size() > 1) dropBack();
    ahead_.pop_front();
    takenOver_ = 0;
    openNow(index);
    return ahead_.front().opened;
  }
  if (file.fd >= 0) {
    struct stat now {};
    if (::fstat(file.fd, &now) == 0 && (now.st_nlink == 0 || (file.measured && !S_ISREG(now.st_mode)))) {
      // Deleted, or no regular file any more (it was when measured).
      releaseSlots(file);
      closeFile(file);
      file.opened.error = now.st_nlink == 0 ? ENOENT : S_ISDIR(now.st_mode) ? EISDIR : EINVAL;
      file.stopped = true;
    } else {
      file.atTurn = now;
      file.readBeforeTurn = file.stopped && file.remaining <= 0;
    }
  }
  return file.opened;
}

SourceReader::Block SourceReader::readNow(FileAhead& file) {
  Slot* slot = free_.back();
  free_.pop_back();
  inUse_ = slot;
  slot->done = true;
  slot->opensFile = false;
  slot->got = readBlock(file.fd, slot->input.data(), slot->input.size(), file.remaining);
  slot->error = slot->got < 0 ? errno : 0;
  if (slot->got >= 0) {
    file.remaining -= slot->got;
    slot->result = local_->compress(slot->input.data(), static_cast<size_t>(slot->got), slot->output.data());
  }
  return {slot->got, slot->error, slot->result};
}

SourceReader::Block SourceReader::next() {
  releaseInUse();
  fill();
  FileAhead& file = ahead_.front();
  if (file.slots.empty()) {
    return readNow(file);
  }
  Slot* slot = file.slots.front();
  file.slots.pop_front();
  waitDone(slot);
  inUse_ = slot;
  if (!slot->failure.empty()) {
    throw CompressionFailure(slot->failure);
  }
  return {slot->got, slot->error, slot->result};
}

bool SourceReader::changedSinceOpened() const {
  if (ahead_.empty() || ahead_.front().fd < 0) return false;
  const FileAhead& file = ahead_.front();
  struct stat now = file.atTurn;
  if (!file.readBeforeTurn && ::fstat(file.fd, &now) != 0) return true;
  const struct stat& then = file.opened.st;
  return now.st_size != then.st_size || now.st_mtim.tv_sec != then.st_mtim.tv_sec ||
         now.st_mtim.tv_nsec != then.st_mtim.tv_nsec;
}

void SourceReader::releaseInUse() {
  if (inUse_ != nullptr) {
    free_.push_back(inUse_);
    inUse_ = nullptr;
  }
}

void SourceReader::releaseSlots(FileAhead& file) {
  for (Slot* slot : file.slots) release(slot);
  file.slots.clear();
}

void SourceReader::closeFile(FileAhead& file) {
  if (file.opening != nullptr) {
    waitDone(file.opening);
    if (file.opening->fd >= 0) ::close(file.opening->fd);
    file.opening->fd = -1;
    free_.push_back(file.opening);
    file.opening = nullptr;
  }
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
}

void SourceReader::dropFront() {
  FileAhead& file = ahead_.front();
  releaseSlots(file);
  closeFile(file);
  ahead_.pop_front();
  if (takenOver_ > 0) --takenOver_;
}

// The last file ahead is given up, to be opened again later.
void SourceReader::dropBack() {
  FileAhead& file = ahead_.back();
  releaseSlots(file);
  closeFile(file);
  nextToOpen_ = file.index;
  ahead_.pop_back();
  takenOver_ = std::min(takenOver_, ahead_.size());
}

void SourceReader::close() {
  releaseInUse();
  if (!ahead_.empty()) dropFront();
}

}  // namespace arkwell::archive
