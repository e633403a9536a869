/*
 * Writes a backup archive. The file specs are expanded into a path list, which is measured a
 * window at a time so that unchanged files drop out of an incremental backup and the totals and
 * optional file list are known before the header is written. Each kept file is then stored as a
 * name record, a date and one or more data sections of blocks compressed by SourceReader. A
 * section that reaches MaxSize ends with a link record, and the file goes on in the next volume.
 * Volumes are written under temporary names and renamed into place only after the end marker is
 * synced. Archive flags are cleared only after that. The members files_ and source_ point into
 * locals of backup and are valid only while it runs.
 */
#include "archive/ArchiveWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "archive/ArchiveFormat.h"
#include "archive/FileMeasurer.h"
#include "archive/FileSelectionScanner.h"
#include "platform/DosDateTime.h"
#include "platform/FileAttributes.h"
#include "platform/PathText.h"
#include "platform/TempFile.h"

namespace arkwell::archive {

namespace {

// Prefix of the SkippedFiles entry for a file stored while it was changing.
constexpr const char* kChangedWhileReading = "File changed while reading: ";
// The count is for the whole data section, not for reads in a row.
constexpr int kMaxEmptyReads = 4;
// Small enough that a stop asked for while measuring takes effect soon, and
// large enough that starting its threads costs little.
constexpr size_t kMeasureWindow = 2048;

// For example "cannot open /a/b: " followed by the strerror text for the code.
std::string systemError(const std::string& action, const std::string& path, int err) {
  return action + " " + path + ": " + std::strerror(err);
}

}  // namespace

ArchiveWriter::ArchiveWriter(TBackupFile& engine) : e_(engine) {}

// Measuring, storing and flag clearing pass "-1", "-2" and "-3" as the folder.
void ArchiveWriter::counter(int64_t dirs, int64_t files, const std::string& dir) {
  if (e_.OnCounter) {
    e_.OnCounter(e_, dirs, files, dir);
  }
}

// Returns the scanner's named-file indices. measure walks them with a forward-only iterator, so it
// relies on them rising.
std::vector<size_t> ArchiveWriter::expand(const std::vector<std::string>& fileSpecs, const std::string& archiveName,
                                          PathList& found) {
  const std::function<bool()> keepGoing = [this] { return e_.continue_.load(); };
  FileSelectionScanner scanner(
      TBackupFile::ExcludeList, platform::absolutePath(archiveName),
      [this](int64_t dirs, int64_t count, const std::string& dir) { counter(dirs, count, dir); }, keepGoing);
  for (const std::string& line : fileSpecs) {
    if (!e_.continue_) break;
    scanner.expand(line, found);
  }
  counter(scanner.dirCount(), scanner.fileCount(), "-1");
  TBackupFile::SkippedFiles.insert(TBackupFile::SkippedFiles.end(), scanner.leftOut().begin(), scanner.leftOut().end());
  return scanner.namedFiles();
}

// Example: 5000 found paths are measured in windows of 2048, 2048 and 904. Each kept path goes to
// kept, and its stat goes to measured_ under the same index, which later becomes its index in the
// stored order.
void ArchiveWriter::measure(const PathList& found, const std::vector<size_t>& named, PathList& kept, OutputFile* list) {
  std::vector<std::string> window(std::min(found.size(), kMeasureWindow));
  std::vector<MeasuredFile> measured(window.size());
  const bool incremental = e_.BackupMode() == bmIncremental;
  // One flag per window slot. In an incremental backup, slots set to 1 are dropped when unchanged.
  std::vector<char> changedOnly(incremental ? window.size() : 0);
  auto nextNamed = named.begin();
  const auto isNamed = [&](size_t index) {
    while (nextNamed != named.end() && *nextNamed < index) ++nextNamed;
    return nextNamed != named.end() && *nextNamed == index;
  };
  PathList::Reader reader(found);
  int64_t keptCount = 0;
  std::string line;
  while (reader.index() < found.size() && e_.continue_) {
    // A window at a time keeps the memory small on any tree; events are
    // raised in list order once the window is measured.
    const size_t count = std::min(found.size() - reader.index(), kMeasureWindow);
    for (size_t i = 0; i < count; ++i) {
      // A file named directly is taken even when unchanged.
      if (incremental) changedOnly[i] = isNamed(reader.index()) ? 0 : 1;
      window[i] = reader.next();
    }
    measureFiles(window, 0, count, measured.data(), workers(), incremental ? &changedOnly : nullptr);
    size_t i = 0;
    for (; i < count && e_.continue_; ++i) {
      const MeasuredFile& m = measured[i];
      if (m.unchanged) continue;  // not part of an incremental backup
      counter(0, keptCount + 1, "-1");
      if (m.error != 0) {
        TBackupFile::SkippedFiles.push_back(window[i]);
        continue;
      }
      e_.totalBytes_ += m.size;
      if (list != nullptr) {
        line = format::fileListLine(window[i], platform::toDosDateTime(m.modified.tv_sec), m.size);
        try {
          list->write(line);
        } catch (const FileIoError& ex) {
          e_.fail(ecTempFile, ex.what());
        }
      }
      struct stat st {};
      st.st_size = m.size;
      st.st_mtim = m.modified;
      // Stored under the index the path gets in kept, which is the order storeFile later sees.
      measured_.push_back(kept.size(), st);
      kept.push_back(window[i]);
      ++keptCount;
    }
    // Entries not reached after a stop stay listed, as they were.
    for (; i < count; ++i) {
      if (!measured[i].unchanged) kept.push_back(window[i]);
    }
  }
  // After a stop, the paths not yet read are not measured. In an incremental backup, only named
  // ones and those with the archive flag set are kept.
  while (reader.index() < found.size()) {
    const bool checkFlag = incremental && !isNamed(reader.index());
    const std::string& path = reader.next();
    if (!checkFlag || platform::isArchiveFlagSet(path)) kept.push_back(path);
  }
}

int ArchiveWriter::workers() const {
  return e_.WorkerThreads > 0 ? e_.WorkerThreads : SourceReader::defaultWorkers();
}

// At most four blocks of data in all (kFewBlocks) is read by one thread.
int ArchiveWriter::workersFor(int64_t bytes) const {
  constexpr int64_t kFewBlocks = 4 * format::kBlockSize;
  return bytes <= kFewBlocks ? 1 : workers();
}

bool ArchiveWriter::backup(const std::vector<std::string>& fileSpecs, const std::string& archiveName) {
  e_.startOperation();
  seenFromNs_ = platform::realTimeNs();
  e_.filesDone_ = 0;
  e_.totalBytes_ = 0;
  e_.bytesDone_ = 0;
  e_.fileCount_ = 0;
  archiveName_ = archiveName;
  volume_ = 1;
  blocksInVolume_ = 0;
  stored_.clear();
  measured_.clear();

  PathList found;
  const std::vector<size_t> named = expand(fileSpecs, archiveName, found);
  if (!e_.continue_) {
    return false;
  }
  // Both counters are rebuilt by measure, after the expansion's progress event.
  e_.raiseProgress(std::string(), 0);
  e_.totalBytes_ = 0;
  e_.filesDone_ = 0;

  // What is stored, in order: the file list first when there is one. It is
  // written while the files are measured, never held whole in memory.
  PathList files;
  std::string listFile;
  OutputFile list;
  if (e_.SaveFileID) {
    try {
      listFile = platform::createTempFile("FID");
      files.push_back(listFile);
      list.create(listFile);
    } catch (const std::exception& ex) {
      e_.fail(ecTempFile, ex.what());
    }
  }
  measure(found, named, files, list.isOpen() ? &list : nullptr);
  found.clear();
  if (list.isOpen()) {
    try {
      // The list is stored like a file, so its bytes count toward the total.
      e_.totalBytes_ += list.position();
      list.close();
    } catch (const FileIoError& ex) {
      if (e_.errorCode_ == 0) e_.fail(ecTempFile, ex.what());  // else the failed write said it already
    }
  }

  const bool hasList = !listFile.empty();
  // The list is not counted as a file.
  e_.fileCount_ = static_cast<int64_t>(files.size()) - (hasList ? 1 : 0);
  volumes_.clear();
  try {
    volumes_.push_back(archiveName);
    // Written under a temporary name; an earlier archive of this name stays until
    // putVolumesInPlace renames over it.
    archive_.create(temporaryName(archiveName));
    archive_.write(format::encodeHeader(e_.BackupTitle, e_.totalBytes_, e_.fileCount_));
  } catch (const ArchiveError& ex) {
    e_.fail(ecCannotWriteArchive, ex.what());
  }
  e_.bytesDone_ = 0;

  bool result = false;
  files_ = &files;
  if (e_.continue_) {
    try {
      SourceReader source(files, zlibLevel(e_.CompressionLevel), workersFor(e_.totalBytes_), &measured_);
      source_ = &source;
      PathList::Reader names(files);
      for (size_t i = 0; i < files.size() && e_.continue_; ++i) {
        const std::string& path = names.next();
        const SourceReader::Opened opened = source.open(i);
        // A file removed since listing gets no record at all, not even its name.
        if (opened.error == ENOENT) {
          source.close();  // deleted since it was listed: passed over without a record
          continue;
        }
        counter(0, static_cast<int64_t>(i) + 1, "-2");
        // Index 0 is the list when there is one; it is stored under kFileListName.
        storeFile(i, path, hasList && i == 0, opened);
      }
      source_ = nullptr;
    } catch (const CompressionFailure& ex) {
      source_ = nullptr;
      e_.fail(ecCompression, ex.what() + std::string(" while storing ") + e_.currentFile_);
    }
  }
  measured_.clear();
  writeEndMarkerAndClose(result);
  if (!listFile.empty()) {
    ::unlink(listFile.c_str());
  }
  // Only after the volumes are in place under their names.
  if (result && e_.SetArchiveFlag) {
    clearArchiveFlags();
  }
  files_ = nullptr;
  e_.raiseFinalEvents();
  return result;
}

// On a stop, the archive is closed without an end marker and result stays false, so every
// temporary volume is unlinked.
void ArchiveWriter::writeEndMarkerAndClose(bool& result) {
  try {
    if (e_.continue_) {
      char end[4];
      format::storeInt32(end, format::kEndMarker);
      archive_.write(end, 4);
      // On disk before it takes its name, and so before the archive flags of
      // its files are cleared and before retention counts on it.
      archive_.sync();
      archive_.close();
      result = true;
    } else {
      archive_.close();
    }
  } catch (const ArchiveError& ex) {
    result = false;
    if (e_.errorCode_ == 0) e_.fail(ecCannotWriteArchive, ex.what());
  }
  if (result) {
    result = putVolumesInPlace();
  } else {
    discardVolumes(0);
  }
}

std::string ArchiveWriter::takenVolumeMessage(const std::string& volume) {
  return volume + " already exists and may belong to another archive; it was not overwritten";
}

std::string ArchiveWriter::temporaryName(const std::string& volume) {
  return volume + platform::kTemporaryMark;
}

// Renamed last to first. Example with three volumes: the third is renamed, then the second, and
// only then the first. The first name therefore appears only once all its continuations are in
// place.
bool ArchiveWriter::putVolumesInPlace() {
  for (size_t i = volumes_.size(); i-- > 0;) {
    // The first volume replaces an earlier archive of its name; a
    // continuation volume never replaces one: it may belong to another archive.
    const std::string from = temporaryName(volumes_[i]);
    const bool renamed =
        i == 0 ? ::rename(from.c_str(), volumes_[i].c_str()) == 0 : platform::renameNoReplace(from, volumes_[i]);
    if (!renamed) {
      const int err = errno;
      // renameNoReplace found the continuation name taken.
      if (err == EEXIST) {
        for (size_t j = i + 1; j < volumes_.size(); ++j) ::unlink(volumes_[j].c_str());
        discardVolumes(0);
        e_.fail(ecCannotWriteArchive, takenVolumeMessage(volumes_[i]));
        return false;
      }
      // The continuation volumes already renamed belong to no complete archive now.
      for (size_t j = i + 1; j < volumes_.size(); ++j) ::unlink(volumes_[j].c_str());
      discardVolumes(0);
      e_.fail(ecCannotWriteArchive, "cannot put " + volumes_[i] + " in place: " + std::strerror(err));
      return false;
    }
  }
  // Makes the renames themselves durable.
  platform::syncFolderOf(archiveName_);
  return true;
}

void ArchiveWriter::discardVolumes(size_t from) {
  for (size_t i = from; i < volumes_.size(); ++i) ::unlink(temporaryName(volumes_[i]).c_str());
}

// Flags are cleared only once the archive is complete: a failed archive is
// deleted by its run, and its files must stay marked for the next one.
void ArchiveWriter::clearArchiveFlags() {
  PathList::Reader names(*files_);
  StoredStamps::Reader stamps(stored_);
  StoredStamps::Stamp stamp;
  // Stamps come in rising index order; the name reader is moved forward to the stamp's index.
  while (stamps.next(stamp)) {
    while (names.index() < stamp.index) names.next();
    const std::string& path = names.next();
    counter(0, static_cast<int64_t>(stamp.index) + 1, "-3");
    // Passes the stat taken when the file was stored and the time the backup began.
    platform::clearArchiveFlag(path, stamp.asStored, seenFromNs_);
  }
  stored_.clear();
}

// The name record is written before the open error is checked. A file that failed to open still
// leaves its name in the archive before the failure stops the run.
void ArchiveWriter::storeFile(size_t index, const std::string& path, bool isFileList,
                              const SourceReader::Opened& opened) {
  e_.currentFile_ = path;
  try {
    archive_.write(format::encodeName(isFileList ? std::string(format::kFileListName) : path));
  } catch (const ArchiveError& ex) {
    e_.fail(ecCannotWriteArchive, ex.what());
    source_->close();
    return;
  }
  if (opened.error != 0) {
    e_.fail(ecCannotReadFile, systemError("cannot open", path, opened.error));
    source_->close();
    return;
  }
  int64_t remaining = opened.st.st_size;
  shrank_ = false;
  bool changed = false;
  try {
    char date[4];
    format::storeInt32(date, platform::toDosDateTime(opened.st.st_mtim.tv_sec));
    archive_.write(date, 4);
    // Each section ends either at the end of the file or at the volume limit. After the limit,
    // startNextVolume has opened the next volume and the loop writes a new section there.
    while (e_.continue_) {
      writeDataSection(path, remaining);
      if (remaining <= 0) break;
    }
    // Stored as read, but not what the file holds now: the user is told and
    // its archive flag stays set, so the next backup takes it again.
    changed = remaining <= 0 && (shrank_ || source_->changedSinceOpened());
    if (changed) TBackupFile::SkippedFiles.push_back(kChangedWhileReading + path);
  } catch (const FileIoError& ex) {
    e_.fail(ecCannotWriteArchive, ex.what());
  } catch (const CompressionFailure& ex) {
    e_.fail(ecCompression, std::string(ex.what()) + " while storing " + path);
  }
  source_->close();
  // errorCode_ is not reset per file, so a read failure recorded earlier also keeps this file
  // uncounted.
  const bool readFailed = e_.errorCode_ == ecCannotReadFile;
  if (!isFileList && !readFailed) {
    ++e_.filesDone_;
    // Only a file stored whole and unchanged gets a stamp, so only its flag is cleared.
    if (e_.SetArchiveFlag && remaining <= 0 && !changed) {
      stored_.push_back(index, opened.st);
    }
  }
}

// A section is the marker, then each block as a 4-byte length followed by its bytes, then the
// terminator. The loop ends at the end of the file, at a stop, at a read failure, after
// kMaxEmptyReads empty reads, or when the volume is full.
void ArchiveWriter::writeDataSection(const std::string& path, int64_t& remaining) {
  archive_.write(format::kMarker.data(), format::kMarker.size());
  int emptyReads = 0;
  char lengthBytes[4];
  while (emptyReads < kMaxEmptyReads && remaining > 0 && e_.continue_) {
    // A fresh continuation volume always takes a block, so that even a tiny
    // volume size makes progress instead of filling 999 empty volumes.
    if (e_.MaxSize != 0 && archive_.position() >= e_.MaxSize - format::kVolumeReserve &&
        !(volume_ > 1 && blocksInVolume_ == 0)) {
      break;
    }
    const SourceReader::Block block = source_->next();
    if (block.got < 0) {
      e_.fail(ecCannotReadFile, systemError("cannot read", path, block.error));
      break;
    }
    remaining -= block.got;
    e_.bytesDone_ += block.got;
    // A file that still had bytes to give but returned nothing four times has shrunk. Setting
    // remaining to 0 ends it as stored.
    if (block.got == 0 && ++emptyReads == kMaxEmptyReads) {
      remaining = 0;
      shrank_ = true;
    }
    format::storeInt32(lengthBytes, block.compressed.length);
    archive_.write(lengthBytes, 4);
    archive_.write(block.compressed.data, block.compressed.size());
    ++blocksInVolume_;
    e_.raiseProgress(e_.currentFile_, format::percentOf(e_.bytesDone_, e_.totalBytes_));
  }
  format::storeInt32(lengthBytes, format::kTerminator);
  archive_.write(lengthBytes, 4);
  // A new volume is started only when the section stopped at the size limit.
  if (remaining > 0 && e_.continue_ && emptyReads < kMaxEmptyReads) {
    startNextVolume();
  }
}

// The link record goes into the current volume, which is synced and closed before OnNeedDisk is
// asked. The new volume is added to volumes_ so that it is later either renamed into place or
// unlinked with the rest.
void ArchiveWriter::startNextVolume() {
  if (volume_ + 1 > format::kMaxVolumes) {
    e_.fail(ecCannotWriteArchive, archiveName_ + " would need more than " + std::to_string(format::kMaxVolumes) +
                                      " volumes; choose a larger volume size");
    return;
  }
  ++volume_;
  archive_.write(format::encodeLinkRecord(volume_));
  archive_.sync();
  archive_.close();
  if (!e_.askNeedDisk(volume_)) {
    return;  // refused: a stop without error code
  }
  const std::string next = format::volumeFileName(archiveName_, volume_);
  struct stat st {};
  // lstat also catches a link standing at the name, even one that leads nowhere.
  if (::lstat(next.c_str(), &st) == 0) {
    e_.fail(ecCannotWriteArchive, takenVolumeMessage(next));
    return;
  }
  volumes_.push_back(next);
  archive_.create(temporaryName(volumes_.back()));
  blocksInVolume_ = 0;
}

}  // namespace arkwell::archive
