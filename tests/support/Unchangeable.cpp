/*
 * Makes a path unchangeable for the life of the object and undoes it afterwards. Under effective
 * uid 0 it sets the inode's immutable flag through ioctl, because root ignores missing write bits.
 * For other users it clears every write bit and restores the saved mode when destroyed. holds_
 * tells whether the change took effect, and why_ keeps the system's reason when it did not.
 */
#include "support/Unchangeable.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace arkwell::test {

namespace {

bool setImmutable(const std::string& path, bool on, std::string* why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (why) *why = std::strerror(errno);
    return false;
  }
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    // Reads the existing flags first and changes only the immutable bit, so other inode flags are
    // kept.
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  if (!ok && why) *why = std::strerror(errno);
  ::close(fd);
  return ok;
}

}  // namespace

Unchangeable::Unchangeable(std::string path) : path_(std::move(path)) {
  if (::geteuid() == 0) {
    immutable_ = holds_ = setImmutable(path_, true, &why_);
    return;
  }
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) {
    why_ = std::strerror(errno);
    return;
  }
  mode_ = st.st_mode & 07777;
  // Clearing the write bits turns, for example, 0644 into 0444.
  holds_ = ::chmod(path_.c_str(), mode_ & ~0222u) == 0;
  if (!holds_) why_ = std::strerror(errno);
}

Unchangeable::~Unchangeable() {
  // immutable_ is set only in the root case, so each path undoes only the change that was actually
  // made.
  if (immutable_) {
    setImmutable(path_, false, nullptr);
  } else if (holds_) {
    ::chmod(path_.c_str(), mode_);
  }
}

}  // namespace arkwell::test
