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

// A folder on the way below a target folder: never through a link.
constexpr int kFolderFlags = O_DIRECTORY | O_NOFOLLOW | O_RDONLY | O_CLOEXEC;

bool namesAFile(const std::string& name) {
  return !name.empty() && name != "." && name != "..";
}

// Whether the file found at `name` may be replaced. A symbolic link, a device
// or a FIFO is refused, not followed. An existing file that may not be
// written stays an error, as writing into it would be.
bool replaceable(int dir, const std::string& name, const struct stat& st, const std::string& path, std::string& refusal,
                 std::string& failure) {
  if (!S_ISREG(st.st_mode)) {
    refusal = path + (S_ISLNK(st.st_mode) ? " is a symbolic link" : " is not a regular file");
    return false;
  }
  if (::faccessat(dir, name.c_str(), W_OK, AT_EACCESS) != 0) {
    failure = "cannot create " + path + ": " + reason(errno);
    return false;
  }
  return true;
}

// The new file takes over the permissions of the one it replaces.
void takeOverPermissions(int fd, const struct stat& st) {
  ::fchmod(fd, st.st_mode & 07777);
  static const bool asRoot = ::geteuid() == 0;
  if (asRoot) (void)::fchown(fd, st.st_uid, st.st_gid);
}

// The file in folder `dir`: written without a name where it is expected to
// be new and the folder allows that (`anonymous`, cleared when it does not),
// else under a temporary name beside `name`. A file seen there already is
// checked now; otherwise putInPlace looks.
RestoreOpen createIn(int dir, const std::string& name, const std::string& path, const TargetLook* seen,
                     bool& anonymous) {
  const bool replaces = seen != nullptr && seen->kind == TargetLook::Kind::present;
  RestoreOpen opened;
  if (replaces && !replaceable(dir, name, seen->st, path, opened.refusal, opened.failure)) return opened;
  opened.finalName = name;
  opened.path = path;
  if (!replaces && anonymous) {
    opened.fd = platform::createAnonymousFile(dir, 0666);
    if (opened.fd >= 0) {
      opened.folderFd = dir;
      return opened;
    }
    anonymous = false;
  }
  opened.fd = platform::createTemporarySibling(dir, name, 0666, opened.temporaryName);
  if (opened.fd < 0) return failedOpen("cannot create " + path + ": " + reason(errno));
  if (replaces) takeOverPermissions(opened.fd, seen->st);
  opened.replacesSeenFile = replaces;
  opened.folderFd = dir;
  return opened;
}

}  // namespace

RestoreOpener::~RestoreOpener() {
  // The restore is over: nothing is on its way into these folders any more.
  if (cachedFd_ >= 0 && !cachedBelow_) ::close(cachedFd_);
  for (const WalkedFolder& folder : walked_) ::close(folder.fd);
}

void RestoreOpener::closeFolder(int fd) {
  if (closeFolder_) {
    closeFolder_(fd);
  } else {
    ::close(fd);
  }
}

void RestoreOpener::forgetCached() {
  if (cachedFd_ >= 0 && !cachedBelow_) closeFolder(cachedFd_);
  cachedFd_ = -1;
  cachedFolder_.clear();
}

void RestoreOpener::keep(int fd, std::string folder, bool below, bool made) {
  forgetCached();
  cachedFd_ = fd;
  cachedMade_ = made;
  createdInCached_.clear();
  cachedFolder_ = std::move(folder);
  cachedBelow_ = below;
  anonymousInCached_ = true;
}

void RestoreOpener::closeWalked(size_t depth) {
  while (walked_.size() > depth) {
    closeFolder(walked_.back().fd);
    walked_.pop_back();
  }
}

int RestoreOpener::openFolder(const std::string& folder, bool create, Folder& found, std::string Folder::*cannotOpen) {
  if (create && !makeFolders(folder)) {
    found.refusal = "cannot create folder " + folder + ": " + reason(errno);
    return -1;
  }
  const int dir = ::open(folder.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
  if (dir < 0) {
    if (!create && errno == ENOENT) {
      found.missing = true;
    } else {
      found.*cannotOpen = "cannot open folder " + folder + ": " + reason(errno);
    }
  }
  return dir;
}

RestoreOpener::Folder RestoreOpener::walkBelow(const std::string& folder, const std::string& path, bool create) {
  Folder found;
  forgetCached();  // the walk may close it
  const std::string base = platform::withoutTrailingSlash(folder);
  const std::vector<std::string> parts = platform::pathComponents(path.substr(base == "/" ? 1 : base.size() + 1));
  for (const std::string& part : parts) {
    if (part == "..") {
      found.refusal = path + " has a \"..\" component";
      return found;
    }
  }
  if (parts.empty()) {
    found.refusal = path + " names no file";
    return found;
  }
  if (walked_.empty() || walkBase_ != base) {
    closeWalked(0);
    const int dir = openFolder(base, create, found, &Folder::refusal);
    if (dir < 0) return found;
    walkBase_ = base;
    walked_.push_back({std::string(), dir, false});
  }
  // The folders the last walk shares with this one stay as they are.
  const size_t folders = parts.size() - 1;
  size_t depth = 0;
  while (depth < folders && depth + 1 < walked_.size() && walked_[depth + 1].name == parts[depth]) ++depth;
  closeWalked(depth + 1);
  // Spelled as the folder part of a plain path, so that the next file's path finds it.
  std::string walked = base == "/" ? std::string() : base;
  for (size_t i = 0; i < depth; ++i) walked += "/" + parts[i];
  bool made = false;  // the file's folder was made just now
  for (size_t i = depth; i < folders; ++i) {
    walked += "/" + parts[i];
    const WalkedFolder& parent = walked_.back();
    made = false;
    int sub = -1;
    bool absent = create && parent.made;  // in a folder made just now nothing stands yet
    if (!absent) {
      sub = ::openat(parent.fd, parts[i].c_str(), kFolderFlags);
      absent = sub < 0 && errno == ENOENT;
    }
    if (absent) {
      if (!create) {
        found.missing = true;
        return found;
      }
      made = ::mkdirat(parent.fd, parts[i].c_str(), 0777) == 0;
      if (!made && errno != EEXIST) {
        found.refusal = "cannot create folder " + walked + ": " + reason(errno);
        return found;
      }
      sub = ::openat(parent.fd, parts[i].c_str(), kFolderFlags);
    }
    if (sub < 0) {
      const int err = errno;
      if (err == ELOOP || err == ENOTDIR) {
        found.refusal = walked + " is a symbolic link or not a folder";
      } else {
        found.refusal = "cannot open folder " + walked + ": " + reason(err);
      }
      return found;
    }
    walked_.push_back({parts[i], sub, made});
  }
  keep(walked_.back().fd, std::move(walked), true, made);
  found.fd = cachedFd_;
  found.name = parts.back();
  return found;
}

RestoreOpener::Folder RestoreOpener::folderOf(const std::string& path, const std::string& targetFolder, bool create) {
  const bool below = !targetFolder.empty() && isBelowFolder(path, targetFolder);
  const size_t slash = path.find_last_of('/');
  Folder found;
  const auto sameFolder = [&](const std::string& folder) {
    return slash != std::string::npos && slash == folder.size() && path.compare(0, slash, folder) == 0;
  };
  if (create) {
    missingFolder_.clear();
  } else if (!missingFolder_.empty() && sameFolder(missingFolder_)) {
    found.missing = true;
    return found;
  }
  // Most files share their folder with the one before: no walk again.
  if (cachedFd_ >= 0 && below == cachedBelow_ && sameFolder(cachedFolder_)) {
    found.fd = cachedFd_;
    found.name = path.substr(slash + 1);
  } else if (below) {
    found = walkBelow(targetFolder, path, create);
  } else {
    const std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? "/" : path.substr(0, slash);
    const int dir = openFolder(folder, create, found, &Folder::failure);
    if (dir < 0) return found;
    keep(dir, slash == std::string::npos ? std::string(".") : path.substr(0, slash), false, false);
    found.fd = dir;
    found.name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  }
  if (found.missing && slash != std::string::npos) missingFolder_ = path.substr(0, slash);
  if (found.fd >= 0 && !namesAFile(found.name)) {
    found.fd = -1;
    found.refusal = path + " names no file";
  }
  return found;
}

TargetLook RestoreOpener::look(const std::string& path, const std::string& targetFolder) {
  TargetLook seen;
  const Folder folder = folderOf(path, targetFolder, false);
  if (folder.missing) {
    seen.kind = TargetLook::Kind::absent;
  } else if (folder.fd >= 0) {
    if (cachedMade_ && !createdInCached_.contains(folder.name)) {
      // A folder this restore made holds only what it created there.
      seen.kind = TargetLook::Kind::absent;
    } else if (::fstatat(folder.fd, folder.name.c_str(), &seen.st, AT_SYMLINK_NOFOLLOW) == 0) {
      seen.kind = TargetLook::Kind::present;
    } else if (errno == ENOENT) {
      seen.kind = TargetLook::Kind::absent;
    }
  }
  return seen;
}

RestoreOpen RestoreOpener::open(const std::string& path, const std::string& targetFolder, const TargetLook* seen) {
  const Folder folder = folderOf(path, targetFolder, true);
  if (!folder.refusal.empty()) return refusedOpen(folder.refusal);
  if (folder.fd < 0) return failedOpen(folder.failure);
  RestoreOpen opened = createIn(folder.fd, folder.name, path, seen, anonymousInCached_);
  if (cachedMade_ && opened.fd >= 0) createdInCached_.insert(folder.name);
  return opened;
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
    const int sub = ::openat(dir, parts[i].c_str(), kFolderFlags);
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

Placement putInPlace(const RestoreOpen& opened) {
  Placement result;
  const int dir = opened.folderFd;
  const bool anonymous = opened.temporaryName.empty();
  const char* name = opened.finalName.c_str();
  const auto failed = [&](int err) {
    result.failure = "cannot put " + opened.path + " in place: " + reason(err);
    return result;
  };
  std::string named;  // an anonymous file's temporary name, once it needs one
  if (!opened.replacesSeenFile) {
    // Nothing was looked at: a free name is taken without a look, and never
    // replaces what may have appeared there meanwhile.
    if (anonymous ? platform::linkAnonymousFile(opened.fd, dir, opened.finalName)
                  : ::renameat2(dir, opened.temporaryName.c_str(), dir, name, RENAME_NOREPLACE) == 0) {
      result.placed = true;
      return result;
    }
    if (errno != EEXIST && (anonymous || (errno != EINVAL && errno != ENOSYS))) return failed(errno);
    struct stat st {};
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      result.foundFile = true;
      if (!replaceable(dir, opened.finalName, st, opened.path, result.refusal, result.failure)) return result;
      takeOverPermissions(opened.fd, st);
    } else if (errno != ENOENT) {
      return failed(errno);
    }
    // Replacing takes a rename, and a rename takes a name.
    if (anonymous && !platform::nameAnonymousFile(opened.fd, dir, opened.finalName, named)) return failed(errno);
  }
  const std::string& temporary = anonymous ? named : opened.temporaryName;
  if (::renameat(dir, temporary.c_str(), dir, name) != 0) {
    const int err = errno;
    if (anonymous) ::unlinkat(dir, temporary.c_str(), 0);
    return failed(err);
  }
  result.placed = true;
  return result;
}

void discard(const RestoreOpen& opened) {
  if (opened.folderFd >= 0 && !opened.temporaryName.empty()) {
    ::unlinkat(opened.folderFd, opened.temporaryName.c_str(), 0);
  }
}

}  // namespace arkwell::archive
