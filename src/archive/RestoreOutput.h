#pragma once
// Creating restored files. Below a target folder every folder on the way is
// opened without following symbolic links, so nothing a restore writes can
// land outside that folder. A restored file is written under a temporary
// name in its folder and put in place only once it is complete, so a restore
// that stops in the middle of a file never damages the file it would replace.
// Where the system allows it, a file expected to be new is written without
// any name and named once complete, so a restore cut short leaves nothing.
#include <sys/stat.h>

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace arkwell::archive {

struct RestoreOpen {
  int fd = -1;  // the temporary file, open for writing; -1 when not opened (the caller closes it)
  // Its folder, for putting it in place. It belongs to the opener and stays
  // open until the opener's next look or open: the caller never closes it.
  int folderFd = -1;
  std::string temporaryName;  // empty for a file written without a name
  std::string finalName;
  std::string path;  // the restored file, for messages
  // A file found at the final name when opening was checked and its
  // permissions taken over; otherwise putInPlace finds out what stands there.
  bool replacesSeenFile = false;
  std::string refusal;  // the file may not or cannot be placed there: skip it
  std::string failure;  // the file could not be created: an error
};

// What stands at a restore target, looked at without following a link at
// its end. `unknown`: a folder on the way is a link, no folder, or cannot be
// read; the caller decides by the path itself then.
struct TargetLook {
  enum class Kind { absent, present, unknown };
  Kind kind = Kind::unknown;
  struct stat st {};  // for `present`
};

struct Placement {
  bool placed = false;
  bool foundFile = false;  // the name was not free: something stood there
  std::string refusal;     // what stands at the final name may not be replaced: skip the file
  std::string failure;     // an error
};

// Puts a complete temporary file in place. A name that is free is taken
// without replacing anything that appeared meanwhile; a file found there only
// now is checked as at opening (a link or no regular file is refused, one that
// may not be written fails) and its permissions are taken over first.
Placement putInPlace(const RestoreOpen& opened);
// Removes the temporary file of one that is not to be kept.
void discard(const RestoreOpen& opened);

// Creates the folders up to a restored file and creates (or replaces) the
// file. When the target folder is not empty and the path lies below it, the
// part below it is walked without following links. Keeps the folders of the
// last walk open, so that the files after it in the same folder need no walk
// and the next folder is reached from the part of the way they share; one
// object serves one restore.
class RestoreOpener {
 public:
  RestoreOpener() = default;
  ~RestoreOpener();
  RestoreOpener(const RestoreOpener&) = delete;
  RestoreOpener& operator=(const RestoreOpener&) = delete;

  // What stands at `path` now, reached as open() reaches it but creating no
  // folder: a missing folder means no file.
  TargetLook look(const std::string& path, const std::string& targetFolder);
  // `seen`: a look at the same path with nothing changed since, so that the
  // file standing there is not asked about again.
  RestoreOpen open(const std::string& path, const std::string& targetFolder, const TargetLook* seen = nullptr);
  // Closes a folder the opener is done with in its place (default: at once):
  // files opened in it may still be on their way into place.
  void setFolderCloser(std::function<void(int)> close) { closeFolder_ = std::move(close); }

 private:
  struct Folder {
    int fd = -1;  // the cached folder; -1 when not reached
    std::string name;
    bool missing = false;  // a folder on the way does not exist (only without `create`)
    std::string refusal;
    std::string failure;
  };
  // The folder holding `path`, opened and kept as the last one, and the file's
  // name in it; with `create`, missing folders are made.
  Folder folderOf(const std::string& path, const std::string& targetFolder, bool create);
  Folder walkBelow(const std::string& folder, const std::string& path, bool create);
  // Makes (with `create`) and opens a folder a restore starts from; -1 with
  // `found` saying why (a failure to open goes to `cannotOpen`).
  static int openFolder(const std::string& folder, bool create, Folder& found, std::string Folder::*cannotOpen);
  void keep(int fd, std::string folder, bool below, bool made);
  void forgetCached();
  // Closes the walked folders from `depth` on.
  void closeWalked(size_t depth);
  void closeFolder(int fd);

  // One folder of the last walk below the target folder.
  struct WalkedFolder {
    std::string name;  // its name in the one before; empty for the target folder
    int fd = -1;
    bool made = false;  // made by this restore: nothing stood in it
  };
  std::string walkBase_;              // the target folder the walk started from
  std::vector<WalkedFolder> walked_;  // that folder first, then each one on the way
  std::string cachedFolder_;
  bool cachedBelow_ = false;  // reached by the walk without links: the last walked folder
  int cachedFd_ = -1;         // the opener's own when not below
  // Made by this restore's walk: nothing stands in it but the files created
  // there since, so looking at any other name needs no question.
  bool cachedMade_ = false;
  std::unordered_set<std::string> createdInCached_;
  bool anonymousInCached_ = true;  // files without a name may be tried in it
  // A folder a look found missing: the files after it in it are not there
  // either, until the restore creates something.
  std::string missingFolder_;
  std::function<void(int)> closeFolder_;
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
