#include "archive/FileMeasurer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

#include "archive/FolderCache.h"
#include "platform/FileAttributes.h"

namespace arkwell::archive {

namespace {

constexpr size_t kChunk = 32;  // files taken at a time, so threads rarely meet

// Two questions instead of opening and closing the file, which costs three
// system calls: the kernel answers the read permission as an open would
// (access lists and security modules included).
MeasuredFile measureOne(const std::string& path, bool changedOnly, FolderCache* folders) {
  const char* name = path.c_str();
  const int folder = folders != nullptr ? folders->folderOf(path, name) : AT_FDCWD;
  struct stat st {};
  if (::fstatat(folder, name, &st, 0) != 0) {
    return {errno == 0 ? EIO : errno};
  }
  if (!S_ISREG(st.st_mode)) {
    return {S_ISDIR(st.st_mode) ? EISDIR : EINVAL};
  }
  if (changedOnly && !platform::isArchiveFlagSet(path, st)) {
    return {0, true};
  }
  if (::faccessat(folder, name, R_OK, AT_EACCESS) != 0) {
    return {errno == 0 ? EIO : errno};
  }
  return {0, false, st.st_size, st.st_mtim};
}

}  // namespace

void measureFiles(const std::vector<std::string>& files, size_t begin, size_t end, MeasuredFile* out, int threads,
                  const std::vector<char>* changedOnly) {
  std::atomic<size_t> next{begin};
  // A few files gain nothing from opening their folder (one-file archives).
  const bool throughFolders = end - begin >= kChunk;
  const auto work = [&] {
    FolderCache folders;
    for (;;) {
      const size_t first = next.fetch_add(kChunk);
      if (first >= end) return;
      const size_t last = std::min(end, first + kChunk);
      for (size_t i = first; i < last; ++i)
        out[i - begin] =
            measureOne(files[i], changedOnly != nullptr && (*changedOnly)[i] != 0, throughFolders ? &folders : nullptr);
    }
  };
  std::vector<std::thread> helpers;
  helpers.reserve(static_cast<size_t>(std::max(threads, 1)));  // no allocation once threads run
  const size_t wanted = (end - begin) / kChunk;
  try {
    for (int i = 1; i < threads && static_cast<size_t>(i) <= wanted; ++i) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads only make it slower.
  }
  work();
  for (std::thread& t : helpers) t.join();
}

}  // namespace arkwell::archive
