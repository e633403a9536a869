#pragma once
// The reading side of TBackupFile: Restore, ReadArchiveInfo and Test. One
// walker serves all three; they differ in what happens to an entry's data
// (written to a file, kept in memory, only inflated, or skipped by seeking).
// Internal to the archive library.
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive/BackupFile.h"
#include "archive/BlockCodec.h"
#include "archive/BufferedFile.h"
#include "archive/RestoreFinisher.h"
#include "archive/RestoreOutput.h"

namespace arkwell::archive {

class ArchiveReader {
 public:
  explicit ArchiveReader(TBackupFile& engine);
  bool restore(const std::string& archiveName, const std::string& targetFolder);
  void readInfo(const std::string& archiveName, std::vector<std::string>* fileList, std::string& title);
  bool test(const std::string& archiveName);

 private:
  enum class Sink { skip, file, inflateOnly, memory };

  struct Entry {
    bool active = false;
    std::string storedName;
    std::string target;
    int32_t fileDate = 0;
    Sink sink = Sink::skip;
    OutputFile out;
    RestoreOpen opened;     // the temporary file and where it goes (its folder is the opener's)
    bool complete = false;  // its data section was read to its end
    bool failed = false;
    // Ready for the next entry; the output must be closed already.
    void reset() {
      active = false;
      storedName.clear();
      target.clear();
      fileDate = 0;
      sink = Sink::skip;
      opened = RestoreOpen{};
      complete = false;
      failed = false;
    }
  };

  enum class Walk { restore, test };

  bool walk(const std::string& archiveName, const std::string& targetFolder, Walk mode);
  void beginEntry(Entry& entry, std::string name, const std::string& targetFolder, Walk mode);
  void finishEntry(Entry& entry, Walk mode);
  // The restore mode's decision; what it saw at the target goes to `seen`.
  bool decideRestore(const std::string& target, const std::string& targetFolder, int32_t fileDate, TargetLook& seen);
  // The stored date as a time.
  std::time_t momentOf(int32_t fileDate);
  // Whether a whole file may be finished by the finisher.
  bool deferrable(const Entry& entry) const;
  // What became of a finished file goes to the engine: a refusal, a failure
  // (the first one stops the restore), or one more file done.
  void report(const FinishJob& job);
  // Reports the files the finisher finished, in order; with `all`, waits for
  // every one queued. Called before the reader reports anything of its own,
  // so that reports keep the archive's order.
  void reportFinished(bool all);
  // An entry's data section; a damaged block fails the entry alone and the
  // rest of its section is passed over by its block lengths.
  void readEntryData(Entry& entry);
  void skipRestOfSection();

  void readHeader(std::string& title);
  int32_t readInt32(const char* what);
  std::string readName(int32_t length, const char* what);
  // Reads one data section into the sink; false when it ended early (a stop,
  // or a write failure recorded in the engine).
  bool readDataSection(Sink sink, OutputFile* out, std::string* memory);
  // The volume a link record names; throws when it is not the next one.
  int linkedVolume(const std::string& name, int64_t at) const;
  // Opens the next volume, asking OnNeedDisk first when `ask` is set.
  bool switchVolume(int number, bool ask);
  [[noreturn]] void damaged(int64_t offset, const std::string& what) const;

  TBackupFile& e_;
  std::string archiveName_;
  InputFile in_;
  int volume_ = 1;
  BlockInflater inflater_;
  RestoreOpener opener_;
  // Stored dates already converted: each conversion asks the system for the
  // time zone, and files stored together mostly share their dates.
  std::unordered_map<int32_t, std::time_t> moments_;
  // The last restored file replaced one: when restoring over files already
  // there, each target is looked at before it is written rather than found
  // taken when put in place.
  bool targetsTaken_ = false;
  std::vector<char> compressed_;
  std::vector<char> inflated_;
  // After the opener, so that it ends first: the folders of its files stay
  // open until they are in place.
  RestoreFinisher finisher_;
  std::vector<FinishJob> finished_;
  std::vector<std::vector<char>> spareBytes_;  // buffers of finished files, for the next ones
};

}  // namespace arkwell::archive
