/*
 * Creates the folder, mounts a tmpfs limited to the given kibibytes with mode 0755 on it, and
 * records the system's reason if the mount fails. The destructor detaches the mount, which also
 * succeeds while files on it are still open.
 */
#include "support/SmallTmpfs.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "support/TempDir.h"

namespace arkwell::test {

SmallTmpfs::SmallTmpfs(const std::string& folder, long kibibytes) : folder_(folder) {
  makeFolder(folder);
  const std::string options = "size=" + std::to_string(kibibytes) + "k,mode=0755";
  mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
  if (!mounted_) problem_ = "cannot mount a tmpfs on " + folder + ": " + std::strerror(errno);
}

SmallTmpfs::~SmallTmpfs() {
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

}  // namespace arkwell::test
