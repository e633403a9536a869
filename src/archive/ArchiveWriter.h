#pragma once
// The writing side of TBackupFile: one Backup operation. Internal to the
// archive library; callers use TBackupFile::Backup.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "archive/BackupFile.h"
#include "archive/BlockCodec.h"
#include "archive/BufferedFile.h"
#include "archive/PathList.h"
#include "archive/SourceReader.h"
#include "archive/StoredStamps.h"

namespace arkwell::archive {

class ArchiveWriter {
 public:
  explicit ArchiveWriter(TBackupFile& engine);
  bool backup(const std::vector<std::string>& fileSpecs, const std::string& archiveName);

 private:
  // Returns where the files named on their own are in `found`.
  std::vector<size_t> expand(const std::vector<std::string>& fileSpecs, const std::string& archiveName,
                             PathList& found);
  // Appends the files of `found` that can be opened (and for an incremental
  // backup have changed or are named) to `kept`, and their lines to the
  // stored file list when there is one.
  void measure(const PathList& found, const std::vector<size_t>& named, PathList& kept, OutputFile* list);
  // Threads that read and compress, the calling one included.
  int workers() const;
  // An archive of a few small files is written faster than threads start.
  int workersFor(int64_t bytes) const;
  void storeFile(size_t index, const std::string& path, bool isFileList, const SourceReader::Opened& opened);
  void writeDataSection(const std::string& path, int64_t& remaining);
  void startNextVolume();
  void writeEndMarkerAndClose(bool& result);
  // The volumes are written under marked temporary names and get their own
  // names only once the archive is complete and on disk: the continuation
  // volumes first, the first volume last, so no crash, full disk or stop
  // ever leaves a cut archive (or replaces a complete one) under a final name.
  static std::string temporaryName(const std::string& volume);
  static std::string takenVolumeMessage(const std::string& volume);
  bool putVolumesInPlace();
  void discardVolumes(size_t from);
  void clearArchiveFlags();
  void counter(int64_t dirs, int64_t files, const std::string& dir);

  TBackupFile& e_;
  std::string archiveName_;
  OutputFile archive_;
  int volume_ = 1;
  std::vector<std::string> volumes_;  // final names of the volumes begun
  int64_t blocksInVolume_ = 0;
  SourceReader* source_ = nullptr;
  const PathList* files_ = nullptr;
  StoredStamps stored_;
  // The real clock when the backup began: before any file was looked at.
  int64_t seenFromNs_ = 0;
  // The size and time each kept file was measured with: the reader ahead
  // reads it to that size without asking again, and at its turn the file is
  // compared with them.
  StoredStamps measured_;
  bool shrank_ = false;  // the current file ended before its size
};

}  // namespace arkwell::archive
