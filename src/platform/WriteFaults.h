#pragma once
// Every write of something the program keeps (archive volumes, restored
// files, saved tables and settings, the archive flags of stored files) passes
// through here, so that a test can make the Nth one fail as a full disk
// would, or end the process at it as a crash would, and sweep N over a run.
#include <sys/types.h>

#include <cstddef>

namespace arkwell::platform {

// write(2) of up to `size` bytes, unless a test made this write a fault.
ssize_t writeData(int fd, const void* data, size_t size);
// For writes that are not write(2) (an extended attribute): false with errno
// ENOSPC when a test made this write fail.
bool writePermitted();

namespace write_faults {

enum class Fault { fail, crash };
// The exit status of a process ended by Fault::crash.
inline constexpr int kCrashExitStatus = 86;

// From now on, write number `n` (counted from 1) gets `fault`; a crash
// writes half of that write's bytes first, as a torn write would.
void arm(long n, Fault fault);
// Only counts the writes from now on.
void count();
void disarm();
// Writes since arm() or count().
long seen();

}  // namespace write_faults
}  // namespace arkwell::platform
