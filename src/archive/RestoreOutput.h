#pragma once
// Creating restored files. Below a target folder every folder on the way is
// opened without following symbolic links, so nothing a restore writes can
// land outside that folder. A restored file is written under a temporary
// name in its folder and put in place only once it is complete, so a restore
// that stops in the middle of a file never damages the file it would replace.
#include <string>

namespace arkwell::archive {

struct RestoreOpen {
  int fd = -1;        // the temporary file, open for writing; -1 when not opened
  int folderFd = -1;  // its folder, for putting it in place (the caller closes both)
  std::string temporaryName;
  std::string finalName;
  std::string refusal;  // the file may not or cannot be placed there: skip it
  std::string failure;  // the file could not be created: an error
};

// Puts a complete temporary file in place; false with errno set on failure.
bool putInPlace(const RestoreOpen& opened);
// Removes the temporary file of one that is not to be kept.
void discard(const RestoreOpen& opened);

// Creates the folders up to a restored file and creates (or replaces) the
// file. When the target folder is not empty and the path lies below it, the
// part below it is walked without following links. Keeps the last folder
// open, so one object serves one restore.
class RestoreOpener {
 public:
  RestoreOpener() = default;
  ~RestoreOpener();
  RestoreOpener(const RestoreOpener&) = delete;
  RestoreOpener& operator=(const RestoreOpener&) = delete;

  RestoreOpen open(const std::string& path, const std::string& targetFolder);

 private:
  RestoreOpen openBelow(const std::string& folder, const std::string& path);

  std::string cachedFolder_;
  int cachedFd_ = -1;
};

// Whether the folders on the way to a target below a target folder are
// reached without a symbolic link (folders that do not exist yet count as
// reached: the restore makes them); outside a target folder, always. Callers
// that look at or change a target before the reader writes it ask this first,
// and look at the target itself without following it. Files come folder by
// folder, so the last folder found free of links needs no walk again.
class LinkFreeCheck {
 public:
  bool reachable(const std::string& path, const std::string& targetFolder);

 private:
  std::string knownFolder_;
};

// Creates a folder with all missing parents; false with errno set on failure.
bool makeFolders(const std::string& folder);

}  // namespace arkwell::archive
