#pragma once
// A new program file being downloaded: written to a temporary file beside
// the one it will replace (a rename works only within one file system),
// hashed as it arrives, and checked against the size and SHA-256 the
// update information gives before it may take the old one's place. The
// temporary goes when the object does, unless it was put in place.
#include <QCryptographicHash>
#include <QString>

#include "update/UpdateInfo.h"

namespace arkwell::update {

class StagedFile {
 public:
  // Throws UpdateError (kErrorInstall) naming the file when the folder
  // refuses the temporary, or when `file` names something there that is
  // not a regular file.
  StagedFile(const QString& folder, const UpdateFile& file);
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Writes a piece; an error text naming the temporary, or empty.
  QString append(const char* data, qsizetype size);
  // Checks size and SHA-256 (UpdateError kErrorVerify naming the file and
  // `url`), then gives it the old file's permissions (a new file those its
  // entry asks for, else 0644) and forces it to disk
  // (kErrorInstall).
  void finish(const QString& url);

  const UpdateFile& file() const { return file_; }
  const QString& targetPath() const { return target_; }
  const QString& temporaryPath() const { return temporary_; }
  // The temporary has been renamed into place: nothing left to remove.
  void placed() { temporary_.clear(); }

 private:
  UpdateFile file_;
  QString target_;
  QString temporary_;
  int fd_ = -1;
  unsigned int mode_ = 0;
  qint64 written_ = 0;
  QCryptographicHash hash_{QCryptographicHash::Sha256};
};

}  // namespace arkwell::update
