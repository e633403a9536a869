#pragma once
// The Windows file attributes the program relies on, emulated on Linux:
// read-only = the owner lacks write permission; hidden = the name begins with
// "."; the archive flag = "changed since last cleared", kept as the file's
// modification time and size in the extended attribute
// user.arkwellbackup.archived. Where extended attributes are refused the
// archive flag always reads set, so an incremental backup stores too much
// rather than missing a change.
#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace arkwell::platform {

inline constexpr const char* kArchivedAttributeName = "user.arkwellbackup.archived";

bool isReadOnly(const std::string& path);
// Setting removes every write bit; clearing gives the owner write permission.
bool setReadOnly(const std::string& path, bool readOnly);

bool isHidden(const std::string& path);
// Hidden-ness is part of the name on Linux: nothing to change.
inline bool setHidden(const std::string&, bool) {
  return true;
}

bool isArchiveFlagSet(const std::string& path);
// The same, for a file whose status was just asked (one question less).
bool isArchiveFlagSet(const std::string& path, const struct stat& now);
// Clears the flag for the file as it was when `asStored` was taken (size and
// modification time), so a change made while the file was being read keeps
// the flag set. Returns false when the flag could not be cleared.
bool clearArchiveFlag(const std::string& path, const struct stat& asStored);
// The same for a state seen no earlier than `seenFromNs` (the real clock,
// ns since the epoch, taken before the file was looked at): a state whose
// time a later save could repeat (timeMayRepeat) leaves the flag set, so the
// next incremental backup stores the file again rather than miss that save.
bool clearArchiveFlag(const std::string& path, const struct stat& asStored, int64_t seenFromNs);
bool clearArchiveFlag(const std::string& path);

// Some file systems keep whole seconds only (FAT even two): there a file
// saved again in the second after its state was seen keeps its time, and
// with the same size nothing tells the save. A whole-second modification
// time within kCoarseTimeSlackNs of the span in which the state was seen
// (from `seenFromNs` to `seenUntilNs`, the real clock) is such a state.
// Times with a fraction of a second come from a file system that keeps them.
inline constexpr int64_t kCoarseTimeSlackNs = 2'000'000'000;
bool timeMayRepeat(int64_t modifiedNs, int64_t seenFromNs, int64_t seenUntilNs);
// The real clock (CLOCK_REALTIME) in ns since the epoch: the clock file
// times come from, never a clock a test has set.
int64_t realTimeNs();
// Marks the file as changed (removes the stored state).
bool setArchiveFlag(const std::string& path);

}  // namespace arkwell::platform
