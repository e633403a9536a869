/*
 * Emulates the read-only, hidden and archive attributes with stat, chmod and one extended
 * attribute. The archive flag reads as cleared only while the attribute holds exactly the stamp of
 * the file's current modification time, in nanoseconds, and its size. Any change in either, a
 * missing attribute, or a failed read makes it read as set. Clearing writes the stamp of a stat
 * taken when the file was stored. The overload taking seenFromNs first asks timeMayRepeat, and
 * when the answer is yes it removes the attribute instead. Writes happen only while
 * writePermitted() allows them.
 */
#include "platform/FileAttributes.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "platform/WriteFaults.h"

namespace arkwell::platform {

namespace {

std::string archivedStamp(const struct stat& st) {
  // Example: an mtime of 1700000000 s plus 5 ns with a size of 42 gives the stamp
  // "1700000000000000005 42".
  const long long mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return std::to_string(mtimeNs) + " " + std::to_string(static_cast<long long>(st.st_size));
}

std::string baseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool isReadOnly(const std::string& path) {
  struct stat st {};
  // Only the owner's write bit counts, and a path that cannot be stat'ed reads as not read-only.
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

bool setReadOnly(const std::string& path, bool readOnly) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    return false;
  }
  mode_t mode = st.st_mode & 07777;
  mode = readOnly ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  return ::chmod(path.c_str(), mode) == 0;
}

bool isHidden(const std::string& path) {
  const std::string name = baseName(path);
  return !name.empty() && name[0] == '.' && name != "." && name != "..";
}

bool isArchiveFlagSet(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // A file that cannot be stat'ed counts as changed, so an incremental backup does not skip it.
    return true;
  }
  return isArchiveFlagSet(path, st);
}

bool isArchiveFlagSet(const std::string& path, const struct stat& st) {
  char stored[64];
  // A stored value longer than 64 bytes makes getxattr fail with ERANGE, which returns -1, so the
  // flag then reads as set.
  const ssize_t length = ::getxattr(path.c_str(), kArchivedAttributeName, stored, sizeof stored);
  if (length <= 0) {
    return true;  // never cleared, or the file system keeps no attributes
  }
  return std::string(stored, static_cast<size_t>(length)) != archivedStamp(st);
}

bool clearArchiveFlag(const std::string& path, const struct stat& asStored) {
  // When writePermitted() answers false, nothing is written and false is returned.
  if (!writePermitted()) return false;
  const std::string stamp = archivedStamp(asStored);
  if (::setxattr(path.c_str(), kArchivedAttributeName, stamp.data(), stamp.size(), 0) == 0) {
    return true;
  }
  // User attributes need write permission; a read-only file of our own gets
  // it for the moment of the write (only ctime changes).
  if (errno != EACCES && errno != EPERM) {
    return false;
  }
  struct stat now {};
  // The write bit is lent only to a file whose owner is the process's effective user.
  if (::stat(path.c_str(), &now) != 0 || now.st_uid != ::geteuid()) {
    return false;
  }
  if (::chmod(path.c_str(), (now.st_mode & 07777) | S_IWUSR) != 0) {
    return false;
  }
  const bool cleared = ::setxattr(path.c_str(), kArchivedAttributeName, stamp.data(), stamp.size(), 0) == 0;
  ::chmod(path.c_str(), now.st_mode & 07777);
  return cleared;
}

bool clearArchiveFlag(const std::string& path, const struct stat& asStored, int64_t seenFromNs) {
  const int64_t modifiedNs = static_cast<int64_t>(asStored.st_mtim.tv_sec) * 1000000000LL + asStored.st_mtim.tv_nsec;
  // The current real-clock time closes the span in which the state was seen.
  if (timeMayRepeat(modifiedNs, seenFromNs, realTimeNs())) {
    // No proof of the state: the flag stays set (an older stamp would not).
    return setArchiveFlag(path);
  }
  return clearArchiveFlag(path, asStored);
}

bool timeMayRepeat(int64_t modifiedNs, int64_t seenFromNs, int64_t seenUntilNs) {
  constexpr int64_t kSecondNs = 1000000000LL;
  // A time with a fraction of a second comes from a fine-grained file system, so it never counts
  // as repeatable.
  if (modifiedNs % kSecondNs != 0) return false;
  // Example: with the state seen from 10 s to 11 s, a whole-second time of 9 s qualifies (9 > 8)
  // and so does 13 s (13 ≤ 13), but 8 s and 14 s do not.
  return modifiedNs > seenFromNs - kCoarseTimeSlackNs && modifiedNs <= seenUntilNs + kCoarseTimeSlackNs;
}

int64_t realTimeNs() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

bool clearArchiveFlag(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && clearArchiveFlag(path, st);
}

bool setArchiveFlag(const std::string& path) {
  // A missing attribute (ENODATA) already means the flag is set, so that also counts as success.
  return ::removexattr(path.c_str(), kArchivedAttributeName) == 0 || errno == ENODATA;
}

}  // namespace arkwell::platform
