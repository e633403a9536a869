#pragma once
// The folder of the last file asked about, kept open while the next files
// share it: a question through it looks up one name instead of walking the
// whole path again. Files come folder by folder, so most questions reuse it.
// One per thread; the folder is closed with it.
#include <string>

namespace arkwell::archive {

class FolderCache {
 public:
  FolderCache() = default;
  ~FolderCache();
  FolderCache(const FolderCache&) = delete;
  FolderCache& operator=(const FolderCache&) = delete;

  // The descriptor to ask through for `path` and the name to ask it
  // (pointing into `path`); AT_FDCWD and the whole path when the path has no
  // folder or its folder cannot be opened, so the answer is the one the path
  // itself would get.
  int folderOf(const std::string& path, const char*& name);

 private:
  std::string folder_;  // the folder tried last; fd_ is -1 when it could not be opened
  int fd_ = -1;
};

}  // namespace arkwell::archive
