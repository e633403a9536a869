/*
 * Maps compression levels to zlib levels, keeps the per-operation error and stop state, relays
 * events to the handlers, and hands each operation to a fresh ArchiveWriter or ArchiveReader that
 * works through the friend helpers below. An operation calls startOperation first, then fail or
 * failFile as problems arise, and raiseFinalEvents at its end.
 */
#include "archive/BackupFile.h"

#include "archive/ArchiveReader.h"
#include "archive/ArchiveWriter.h"

namespace arkwell::archive {

// clFastest and any unlisted value give 1; clDefault gives -1, which BlockCompressor turns into
// level 6.
int zlibLevel(TCompressionLevel level) {
  switch (level) {
    case clNone: return 0;
    case clDefault: return -1;
    case clMax: return 9;
    case clFastest:
    default: return 1;
  }
}

TBackupFile::TBackupFile(std::string name) : Name(std::move(name)) {}

TBackupFile::~TBackupFile() = default;

const std::string& TBackupFile::Version() const {
  static const std::string version = "5.10";
  return version;
}

void TBackupFile::SetBackupMode(TBackupMode mode) {
  // Only a switch into incremental turns the flag on, so a caller who clears it while staying
  // incremental keeps that choice.
  if (mode == bmIncremental && backupMode_ != bmIncremental) {
    SetArchiveFlag = true;
  }
  backupMode_ = mode;
}

void TBackupFile::startOperation() {
  continue_ = true;
  errorCode_ = 0;
  errorMessage_.clear();
  currentFile_.clear();
  refusedFiles_.clear();
  failedFiles_.clear();
}

void TBackupFile::failFile(int code, const std::string& detail, const std::string& entry) {
  // The first failed entry sets the error; later ones are only listed.
  if (errorCode_ == 0) {
    errorCode_ = code;
    errorMessage_ = std::string(errorText(code)) + ": " + detail;
  }
  failedFiles_.push_back(entry + ": " + detail);
}

void TBackupFile::fail(int code, const std::string& detail) {
  // Unlike failFile, this replaces any earlier error.
  errorCode_ = code;
  errorMessage_ = std::string(errorText(code)) + ": " + detail;
  continue_ = false;
}

void TBackupFile::raiseProgress(const std::string& filename, int percent) {
  if (OnProgress) {
    bool keepGoing = continue_;
    OnProgress(*this, filename, percent, keepGoing);
    // A handler can stop but never resume: if Abort() runs inside the handler while Continue stays
    // true, continue_ is still false.
    continue_ = keepGoing && continue_;
  }
}

void TBackupFile::raiseFinalEvents() {
  if (OnProgress) {
    // The stop flag of the final report is ignored, since the operation is over.
    bool ignored = continue_;
    OnProgress(*this, std::string(), 100, ignored);
  }
  raiseError();
}

void TBackupFile::raiseError() {
  if (errorCode_ != 0 && OnError) {
    OnError(*this, errorCode_, errorText(errorCode_));
  }
}

bool TBackupFile::askNeedDisk(int volume) {
  // With no handler, the next volume is taken as ready.
  if (!OnNeedDisk) {
    return true;
  }
  bool keepGoing = continue_;
  OnNeedDisk(*this, static_cast<uint16_t>(volume), keepGoing);
  continue_ = keepGoing && continue_;
  return continue_;
}

bool TBackupFile::Backup(const std::vector<std::string>& fileSpecs, const std::string& archiveName) {
  ArchiveWriter writer(*this);
  return writer.backup(fileSpecs, archiveName);
}

bool TBackupFile::Restore(const std::string& archiveName, const std::string& targetFolder) {
  ArchiveReader reader(*this);
  return reader.restore(archiveName, targetFolder);
}

void TBackupFile::ReadArchiveInfo(const std::string& archiveName, std::vector<std::string>* fileList,
                                  std::string& title) {
  ArchiveReader reader(*this);
  reader.readInfo(archiveName, fileList, title);
}

bool TBackupFile::Test(const std::string& archiveName) {
  ArchiveReader reader(*this);
  return reader.test(archiveName);
}

}  // namespace arkwell::archive
