#include "platform/WriteFaults.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace arkwell::platform {

namespace {

// 0: not counting; otherwise counting, with the write that faults (-1: none).
std::atomic<bool> counting{false};
std::atomic<long> faultAt{-1};
std::atomic<long> writes{0};
std::atomic<write_faults::Fault> faultKind{write_faults::Fault::fail};

// Whether this write is the one that faults; ends the process for a crash
// after `tornBytes` of `data` reached `fd` (none when fd < 0).
bool faultNow(int fd, const void* data, size_t tornBytes) {
  if (!counting.load(std::memory_order_relaxed)) return false;
  if (writes.fetch_add(1) + 1 != faultAt.load()) return false;
  if (faultKind.load() == write_faults::Fault::crash) {
    if (fd >= 0 && tornBytes > 0) {
      [[maybe_unused]] const ssize_t ignored = ::write(fd, data, tornBytes);
    }
    ::_exit(write_faults::kCrashExitStatus);
  }
  errno = ENOSPC;
  return true;
}

}  // namespace

ssize_t writeData(int fd, const void* data, size_t size) {
  if (faultNow(fd, data, size / 2)) return -1;
  return ::write(fd, data, size);
}

bool writePermitted() {
  return !faultNow(-1, nullptr, 0);
}

namespace write_faults {

void arm(long n, Fault fault) {
  faultKind = fault;
  faultAt = n;
  writes = 0;
  counting = true;
}

void count() {
  arm(-1, Fault::fail);
}

void disarm() {
  counting = false;
  faultAt = -1;
}

long seen() {
  return writes.load();
}

}  // namespace write_faults
}  // namespace arkwell::platform
