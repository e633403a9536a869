/*
 * Turns selection lines into absolute file paths appended to a PathList. expand keeps a line that
 * names an existing regular file as it is and records its index in namedFiles_; any other line is
 * split by parseSelectionLine and walked by scan. scan lists each folder once and enters
 * sub-folders first. It then matches the folder's entries against the mask, leaving out the
 * archive itself and any path that contains an exclusion fragment, compared in ASCII upper case.
 * dirCount_, fileCount_ and currentPath_ carry over from line to line and feed the counter
 * callback. keepGoing_ is asked before each entry, so a cancelled walk stops at once.
 */
#include "archive/FileSelectionScanner.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/FileMask.h"
#include "platform/PathText.h"

namespace arkwell::archive {

namespace {

std::string trimBlanks(const std::string& text) {
  // Only spaces and tabs are trimmed; an all-blank string gives an empty one.
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) {
    return {};
  }
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool isRegularFile(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link to a regular file counts as a file here.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

enum class Kind { folder, file, other };

struct DirEntry {
  std::string name;
  Kind kind;
  const char* what = nullptr;  // for Kind::other: what it is instead of a file
};

const char* whatItIs(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

// Entries of a folder in name order, "." and ".." left out. Symbolic links
// count as what they point to, except that linked folders are not entered
// (they could loop). FIFOs, sockets, devices and links to nothing are
// Kind::other: never stored, but named to the user.
std::vector<DirEntry> listFolder(const std::string& folder) {
  std::vector<DirEntry> entries;
  // An empty folder string stands for the root, since parseSelectionLine clears "/".
  DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str());
  if (dir == nullptr) {
    // A folder that cannot be opened yields no entries, not an error.
    return entries;
  }
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") {
      continue;
    }
    // The entry type from readdir spares a stat call per entry where the
    // file system reports it.
    if (e->d_type == DT_DIR || e->d_type == DT_REG) {
      entries.push_back({name, e->d_type == DT_DIR ? Kind::folder : Kind::file});
      continue;
    }
    struct stat st {};
    const std::string full = folder + "/" + name;
    if (::lstat(full.c_str(), &st) != 0) {
      continue;  // gone since it was listed
    }
    if (S_ISDIR(st.st_mode)) {
      entries.push_back({name, Kind::folder});
    } else if (S_ISREG(st.st_mode)) {
      entries.push_back({name, Kind::file});
    } else if (S_ISLNK(st.st_mode)) {
      struct stat target {};
      if (::stat(full.c_str(), &target) != 0) {
        entries.push_back({name, Kind::other, "a link to nothing"});
      } else if (S_ISREG(target.st_mode)) {
        entries.push_back({name, Kind::file});
      } else if (!S_ISDIR(target.st_mode)) {
        entries.push_back({name, Kind::other, whatItIs(target.st_mode)});
      }
    } else {
      entries.push_back({name, Kind::other, whatItIs(st.st_mode)});
    }
  }
  ::closedir(dir);
  // The names are compared byte by byte, so "B" sorts before "a".
  std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return entries;
}

}  // namespace

SelectionLine parseSelectionLine(const std::string& line) {
  SelectionLine spec;
  std::string pattern = trimBlanks(line);
  // Only a trailing " /s" switches recursion on: "/s" may begin a folder name.
  if (pattern.size() >= 3 && pattern.compare(pattern.size() - 3, 3, " /s") == 0) {
    spec.recursive = true;
    pattern = trimBlanks(pattern.substr(0, pattern.size() - 3));
  }
  const size_t slash = pattern.find_last_of('/');
  if (slash == std::string::npos) {
    spec.folder = platform::absolutePath(".");
    spec.mask = pattern;
  } else {
    spec.folder = platform::absolutePath(slash == 0 ? "/" : pattern.substr(0, slash));
    spec.mask = pattern.substr(slash + 1);
  }
  if (spec.folder == "/") {
    spec.folder.clear();  // joined as folder + "/" + name
  }
  // A pattern ending in a slash, such as "docs/", selects every name in that folder.
  if (spec.mask.empty()) {
    spec.mask = "*";
  }
  return spec;
}

FileSelectionScanner::FileSelectionScanner(const std::vector<std::string>& excludeList, std::string archiveName,
                                           CounterFn counter, const std::function<bool()>& keepGoing)
    : archiveName_(std::move(archiveName)), counter_(std::move(counter)), keepGoing_(keepGoing) {
  for (const std::string& fragment : excludeList) {
    if (!fragment.empty()) {
      // Empty fragments are dropped, because find("") would match every path.
      excludeUpper_.push_back(platform::asciiUpper(fragment));
    }
  }
}

bool FileSelectionScanner::excluded(const std::string& path) const {
  if (excludeUpper_.empty()) {
    return false;
  }
  const std::string upper = platform::asciiUpper(path);
  return std::any_of(excludeUpper_.begin(), excludeUpper_.end(),
                     [&](const std::string& fragment) { return upper.find(fragment) != std::string::npos; });
}

void FileSelectionScanner::expand(const std::string& line, PathList& files) {
  const std::string trimmed = trimBlanks(line);
  if (trimmed.empty()) {
    return;
  }
  if (isRegularFile(trimmed)) {
    // A named file is stored whatever the exclusions and its archive flag say.
    namedFiles_.push_back(files.size());
    files.push_back(platform::absolutePath(trimmed));
    return;
  }
  const SelectionLine spec = parseSelectionLine(trimmed);
  scan(spec.folder, spec.mask, spec.recursive, files);
}

void FileSelectionScanner::scan(const std::string& folder, const std::string& mask, bool recursive, PathList& files) {
  if (counter_) {
    // The counter gets the counts so far on entering every folder, the first one included.
    counter_(dirCount_, fileCount_, currentPath_);
  }
  const std::vector<DirEntry> entries = listFolder(folder);
  if (recursive) {
    for (const DirEntry& entry : entries) {
      if (!keepGoing_()) {
        return;
      }
      if (entry.kind != Kind::folder) {
        continue;
      }
      const std::string sub = folder + "/" + entry.name;
      // currentPath_ shows the folder and mask being searched, for the counter call in the nested
      // scan.
      currentPath_ = sub + "/" + mask;
      ++dirCount_;
      scan(sub, mask, true, files);
    }
  }
  for (const DirEntry& entry : entries) {
    if (!keepGoing_()) {
      return;
    }
    if (entry.kind == Kind::folder || !platform::matchesMask(entry.name, mask)) {
      continue;
    }
    currentPath_ = folder + "/" + entry.name;
    if (entry.kind == Kind::other) {
      // Matched entries that are not regular files are reported unless excluded; they are not
      // counted in fileCount_.
      if (!excluded(currentPath_)) leftOut_.push_back(kLeftOut + currentPath_ + " (" + entry.what + ")");
      continue;
    }
    // fileCount_ counts every matched regular file, including the archive itself and excluded
    // ones.
    ++fileCount_;
    // The archive name is compared as a whole string with the joined path, so it only matches when
    // given in the same absolute form.
    if (currentPath_ == archiveName_ || excluded(currentPath_)) {
      continue;
    }
    files.push_back(currentPath_);
  }
}

}  // namespace arkwell::archive
