#include "platform/TempFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <system_error>

namespace arkwell::platform {

std::string tempFolder() {
  const char* dir = std::getenv("TMPDIR");
  return (dir != nullptr && *dir != '\0') ? std::string(dir) : std::string("/tmp");
}

std::string createTempFile(const std::string& prefix) {
  const std::string folder = tempFolder();
  std::string pattern = folder + "/" + prefix + "XXXXXX.tmp";
  const int fd = ::mkstemps(pattern.data(), 4);
  if (fd < 0) {
    throw std::system_error(errno, std::generic_category(), "cannot create a temporary file in " + folder);
  }
  ::close(fd);
  return pattern;
}

namespace {

constexpr int kNameAttempts = 100;

std::string temporarySiblingName(const std::string& name) {
  thread_local std::minstd_rand random(static_cast<unsigned>(::getpid()) ^ std::random_device{}());
  char suffix[8];
  std::snprintf(suffix, sizeof suffix, "%06u", static_cast<unsigned>(random() % 1000000));
  return name + kTemporaryMark + suffix;
}

enum class LinkWay { none, emptyPath, procPath };

// Links the file open as `fd` at `name` in `dir`, never replacing anything.
int linkBy(LinkWay way, int fd, int dir, const char* name) {
  if (way == LinkWay::emptyPath) return ::linkat(fd, "", dir, name, AT_EMPTY_PATH);
  char path[40];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  return ::linkat(AT_FDCWD, path, dir, name, AT_SYMLINK_FOLLOW);
}

// How this process may give a file made without a name its name: through
// its descriptor (newer kernels allow that to anyone, older ones only to a
// process with the capability to read any folder), else through /proc. Found
// out once, on a probe in the temporary folder, so that no restored file is
// ever written without a way to name it.
LinkWay linkWay() {
  static const LinkWay way = [] {
    const std::string folder = tempFolder();
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return LinkWay::none;
    LinkWay found = LinkWay::none;
    for (const LinkWay candidate : {LinkWay::emptyPath, LinkWay::procPath}) {
      const std::string probe = folder + "/" + temporarySiblingName("link-probe");
      if (linkBy(candidate, fd, AT_FDCWD, probe.c_str()) == 0) {
        ::unlink(probe.c_str());
        found = candidate;
        break;
      }
    }
    ::close(fd);
    return found;
  }();
  return way;
}

std::atomic<bool> anonymousAllowed{true};

}  // namespace

int createTemporarySibling(int dir, const std::string& name, mode_t mode, std::string& temporaryName) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    temporaryName = temporarySiblingName(name);
    const int fd = ::openat(dir, temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void allowAnonymousFiles(bool allow) {
  anonymousAllowed = allow;
}

int createAnonymousFile(int dir, mode_t mode) {
  if (!anonymousAllowed || linkWay() == LinkWay::none) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

bool linkAnonymousFile(int fd, int dir, const std::string& name) {
  return linkBy(linkWay(), fd, dir, name.c_str()) == 0;
}

bool nameAnonymousFile(int fd, int dir, const std::string& name, std::string& temporaryName) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    temporaryName = temporarySiblingName(name);
    if (linkAnonymousFile(fd, dir, temporaryName)) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

void syncFolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

bool renameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace arkwell::platform
