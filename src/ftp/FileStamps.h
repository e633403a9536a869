#pragma once
// What the last successful FTP run of a job recorded of each file at full
// resolution: its modification time in nanoseconds and its size. An
// incremental run takes a file whose time or size differs from this in any
// way (a save in the same minute, a time that went back), which the .FLK's
// minute text cannot tell. The .FLK keeps its columns and text for peers;
// these stamps live in a file of our own beside it, "<job folder>.FLK.stamps"
// in the data folder:
//
//   ArkwellBackup FTP file stamps 1
//   <mtime ns> <size> <path, "%" "\r" "\n" written as %25 %0D %0A>
//
// A file with no stamp (a line that does not read, a file whose time a later
// save could repeat, see platform::timeMayRepeat) is taken by the next run;
// without a stamps file at all (a list an older program wrote) the list's
// minutes decide, once.
#include <sys/stat.h>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <optional>

namespace arkwell::ftp {

struct FileStamp {
  int64_t modifiedNs = 0;
  int64_t size = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of a file as `stat` found it.
FileStamp stampOf(const struct stat& st);

class FileStamps {
 public:
  // "<job folder>.FLK.stamps".
  static QString fileName(const QString& jobName);

  // The stamps in `bytes` (the file's contents); lines that do not read are
  // left out. Nothing when the first line is not ours.
  static std::optional<FileStamps> parse(const QByteArray& bytes);
  QByteArray serialize() const;

  // Nothing when the file does not exist or is not ours. Throws
  // core::CoreError naming the file when it exists but cannot be read.
  static std::optional<FileStamps> load(const QString& path);
  // Replaces the file atomically. Throws core::CoreError naming it on failure.
  void save(const QString& path) const;

  std::optional<FileStamp> find(const QString& path) const;
  void set(const QString& path, const FileStamp& stamp) { stamps_.insert(path, stamp); }
  void remove(const QString& path) { stamps_.remove(path); }
  void clear() { stamps_.clear(); }
  qsizetype size() const { return stamps_.size(); }
  const QHash<QString, FileStamp>& all() const { return stamps_; }

 private:
  QHash<QString, FileStamp> stamps_;
};

}  // namespace arkwell::ftp
