#include "archive/RestoreOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "archive/RestoreTarget.h"
#include "platform/PathText.h"
#include "platform/TempFile.h"

namespace arkwell::archive {

namespace {

std::string reason(int err) {
  return std::strerror(err);
}

RestoreOpen refusedOpen(std::string why) {
  RestoreOpen r;
  r.refusal = std::move(why);
  return r;
}

RestoreOpen failedOpen(std::string why) {
  RestoreOpen r;
  r.failure = std::move(why);
  return r;
}

// The file in folder `dir`: written under a temporary name beside `name`. A
// symbolic link, a device or a FIFO in its place is refused, not followed.
// An existing file that may not be written stays an error, as writing into it
// would be; the new file takes over its permissions.
RestoreOpen createIn(int dir, const std::string& name, const std::string& path) {
  struct stat st {};
  const bool exists = ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    return refusedOpen(path + (S_ISLNK(st.st_mode) ? " is a symbolic link" : " is not a regular file"));
  }
  if (exists && ::faccessat(dir, name.c_str(), W_OK, AT_EACCESS) != 0) {
    return failedOpen("cannot create " + path + ": " + reason(errno));
  }
  RestoreOpen opened;
  opened.finalName = name;
  opened.fd = platform::createTemporarySibling(dir, name, 0666, opened.temporaryName);
  if (opened.fd < 0) return failedOpen("cannot create " + path + ": " + reason(errno));
  if (exists) {
    ::fchmod(opened.fd, st.st_mode & 07777);
    if (::geteuid() == 0) (void)::fchown(opened.fd, st.st_uid, st.st_gid);
  }
  opened.folderFd = ::dup(dir);
  if (opened.folderFd < 0) {
    const int err = errno;
    ::unlinkat(dir, opened.temporaryName.c_str(), 0);
    ::close(opened.fd);
    return failedOpen("cannot create " + path + ": " + reason(err));
  }
  return opened;
}

}  // namespace

RestoreOpener::~RestoreOpener() {
  if (cachedFd_ >= 0) ::close(cachedFd_);
}

RestoreOpen RestoreOpener::openBelow(const std::string& folder, const std::string& path) {
  const std::string parent = path.substr(0, path.find_last_of('/'));
  if (cachedFd_ >= 0 && parent == cachedFolder_) {
    // Most files share their folder with the one before: no walk again.
    return createIn(cachedFd_, path.substr(parent.size() + 1), path);
  }
  const std::string base = platform::withoutTrailingSlash(folder);
  if (!makeFolders(base)) {
    return refusedOpen("cannot create folder " + base + ": " + reason(errno));
  }
  int dir = ::open(base.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
  if (dir < 0) {
    return refusedOpen("cannot open folder " + base + ": " + reason(errno));
  }
  const std::vector<std::string> parts = platform::pathComponents(path.substr(base == "/" ? 1 : base.size() + 1));
  for (const std::string& part : parts) {
    if (part == "..") {
      ::close(dir);
      return refusedOpen(path + " has a \"..\" component");
    }
  }
  if (parts.empty()) {
    ::close(dir);
    return refusedOpen(path + " names no file");
  }
  std::string walked = base;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    walked += "/" + parts[i];
    int sub = ::openat(dir, parts[i].c_str(), O_DIRECTORY | O_NOFOLLOW | O_RDONLY | O_CLOEXEC);
    if (sub < 0 && errno == ENOENT) {
      if (::mkdirat(dir, parts[i].c_str(), 0777) != 0 && errno != EEXIST) {
        const int err = errno;
        ::close(dir);
        return refusedOpen("cannot create folder " + walked + ": " + reason(err));
      }
      sub = ::openat(dir, parts[i].c_str(), O_DIRECTORY | O_NOFOLLOW | O_RDONLY | O_CLOEXEC);
    }
    if (sub < 0) {
      const int err = errno;
      ::close(dir);
      if (err == ELOOP || err == ENOTDIR) {
        return refusedOpen(walked + " is a symbolic link or not a folder");
      }
      return refusedOpen("cannot open folder " + walked + ": " + reason(err));
    }
    ::close(dir);
    dir = sub;
  }
  if (cachedFd_ >= 0) ::close(cachedFd_);
  cachedFd_ = dir;
  cachedFolder_ = parent;
  return createIn(dir, parts.back(), path);
}

bool makeFolders(const std::string& folder) {
  if (folder.empty()) {
    return true;
  }
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  const size_t slash = folder.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !makeFolders(folder.substr(0, slash))) {
    return false;
  }
  return ::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
}

RestoreOpen RestoreOpener::open(const std::string& path, const std::string& targetFolder) {
  if (!targetFolder.empty() && isBelowFolder(path, targetFolder)) {
    return openBelow(targetFolder, path);
  }
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? "/" : path.substr(0, slash);
  if (!makeFolders(folder)) return refusedOpen("cannot create folder " + folder + ": " + reason(errno));
  const int dir = ::open(folder.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
  if (dir < 0) return failedOpen("cannot open folder " + folder + ": " + reason(errno));
  RestoreOpen opened = createIn(dir, path.substr(slash == std::string::npos ? 0 : slash + 1), path);
  ::close(dir);
  return opened;
}

bool LinkFreeCheck::reachable(const std::string& path, const std::string& targetFolder) {
  if (targetFolder.empty() || !isBelowFolder(path, targetFolder)) return true;
  const std::string parent = path.substr(0, path.find_last_of('/'));
  if (!knownFolder_.empty() && parent == knownFolder_) return true;
  knownFolder_.clear();
  const std::string base = platform::withoutTrailingSlash(targetFolder);
  const std::vector<std::string> parts = platform::pathComponents(path.substr(base == "/" ? 1 : base.size() + 1));
  int dir = ::open(base.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
  if (dir < 0) return errno == ENOENT;
  bool reachable = true;
  bool walkedToTheEnd = true;
  for (size_t i = 0; i + 1 < parts.size() && reachable; ++i) {
    const int sub = ::openat(dir, parts[i].c_str(), O_DIRECTORY | O_NOFOLLOW | O_RDONLY | O_CLOEXEC);
    if (sub < 0) {
      // Not there yet (the restore makes it), else a link or no folder.
      walkedToTheEnd = false;
      reachable = errno == ENOENT;
      break;
    }
    ::close(dir);
    dir = sub;
  }
  ::close(dir);
  // Every folder on the way was there and no link: the next file in it needs no walk.
  if (reachable && walkedToTheEnd) knownFolder_ = parent;
  return reachable;
}

bool putInPlace(const RestoreOpen& opened) {
  return ::renameat(opened.folderFd, opened.temporaryName.c_str(), opened.folderFd, opened.finalName.c_str()) == 0;
}

void discard(const RestoreOpen& opened) {
  if (opened.folderFd >= 0 && !opened.temporaryName.empty()) {
    ::unlinkat(opened.folderFd, opened.temporaryName.c_str(), 0);
  }
}

}  // namespace arkwell::archive
