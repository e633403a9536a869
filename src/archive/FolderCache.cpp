#include "archive/FolderCache.h"

#include <fcntl.h>
#include <unistd.h>

#include <string_view>

namespace arkwell::archive {

FolderCache::~FolderCache() {
  if (fd_ >= 0) ::close(fd_);
}

int FolderCache::folderOf(const std::string& path, const char*& name) {
  name = path.c_str();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash + 1 == path.size()) return AT_FDCWD;
  const std::string_view folder(path.data(), slash == 0 ? 1 : slash);
  if (folder != folder_) {  // never empty: the first file always opens its folder
    if (fd_ >= 0) ::close(fd_);
    folder_.assign(folder);
    // A path, not an open folder: it needs no read permission, as the walk does not.
    fd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  if (fd_ < 0) return AT_FDCWD;  // asked by the whole path, the same files after it too
  name = path.c_str() + slash + 1;
  return fd_;
}

}  // namespace arkwell::archive
