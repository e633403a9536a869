#pragma once
// An FTP backup run: every active FTP job to the first usable server, one
// archive per changed file, uploaded with a copy of the job's file list into
// a new set folder; old sets thinned after each job; the run's lines in the
// current report. Plain synchronous code that talks only to the run host.
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

#include "archive/BackupFile.h"
#include "core/ProgramData.h"
#include "core/RunHost.h"
#include "core/Table.h"
#include "ftp/FileList.h"
#include "ftp/FileStamps.h"
#include "ftp/FtpClient.h"

namespace arkwell::ftp {

// Failure bits of a run; once one is set no further job starts.
enum FtpRunFlags : int {
  kNoJobsDefined = 1,
  kNoActiveJobs = 2,
  kCannotEmptyTemp = 8,
  kCannotCompress = 16,
  kCannotConnect = 32,
  kCannotSend = 128,
  kCannotRemoveOld = 512,
};

struct FtpRunOutcome {
  bool started = false;
  bool aborted = false;
  int flags = 0;
  QStringList refusedJobs;  // jobs left out, with the reason
  // Every reason the run failed; empty when it succeeded.
  QStringList problems() const;
  bool succeeded() const { return problems().isEmpty(); }
};

// "Error: " + the texts of the set bits, in bit order.
QString flagsText(int flags);

class FtpBackupRun {
 public:
  static constexpr int kUploadAttempts = 5;
  static constexpr int kStepsPerJob = 3;

  FtpBackupRun(core::RunHost& host, core::ProgramData& data, archive::TBackupFile& engine, FtpClient& client);

  // A pause that keeps the host alive; tests may shorten it.
  std::function<void(int ms)> pause;
  // Hands the run to the agent instead; true when it took it.
  std::function<bool(bool full)> handToAgent;
  // The most files of one job (tests lower it).
  int maxFiles = kMaxFileListRows;

  // The Full and Incr buttons: a run in a report of its own.
  void runWithReport(bool full);
  // A run in the report the batch runner opened; false when an FTP run is
  // already busy (nothing was done).
  bool runInBatch(bool full);
  void StartFTPBackup();
  void abort();
  bool abortRequested() const { return abort_; }
  const FtpRunOutcome& outcome() const { return outcome_; }
  void setFull(bool full) { full_ = full; }
  // "hh:nn:ss" since the run began; the transfer display refreshes the
  // time label with it while a transfer goes on.
  QString elapsed() const;

  // The pieces, each as its rule says.
  bool ConnectServer(int number);
  int ConnectFirstServer();
  void ScanLocalDir(core::Table& list, const QString& folder, const QString& mask, bool recurse);
  int TempGridNaarArchives(core::Table& list, const QString& jobName);
  int CountTempFiles() const;
  bool EnterSetFolder(const QString& jobName, const QString& setName);
  bool UploadNextArchive(const core::Table& list);
  void BackupFileFTPProgress(const std::string& fileName, int percent, bool& goOn);
  void BackupFile2Error(int error, const std::string& text);

 private:
  QString text(int number) const;
  void addLine(const QString& line);
  void addRunHeading(bool full);
  // One job of the run; false when the job was refused.
  void runJob(int row, const QString& setName, int activeJobs);
  void closingLines();
  // Files of the temporary folder in upload order: the file list last.
  QStringList tempFiles() const;
  void scanFolder(const QString& folder, const QString& mask, bool recurse);
  // Whether the file of a row is to be taken: its time (full resolution) or
  // size differs from what the last successful run recorded.
  bool isChanged(const core::Table& list, int row) const;

  core::RunHost& host_;
  core::ProgramData& data_;
  archive::TBackupFile& engine_;
  FtpClient& client_;
  bool full_ = true;
  bool abort_ = false;
  FtpRunOutcome outcome_;
  QDateTime start_;
  QElapsedTimer clock_;
  int server_ = 0;
  bool setMade_ = false;   // this run made the job's set folder
  bool setTaken_ = false;  // the set folder was there before this run
  int jobsDone_ = 0;
  int64_t totalFiles_ = 0;
  int64_t totalBytes_ = 0;
  int fileNumber_ = 0;
  QString lastListed_;
  // The list ScanLocalDir fills, and its rows by path.
  core::Table* scanList_ = nullptr;
  QHash<QString, int> rowsByPath_;
  // Of the job in progress: each file as the last successful run recorded
  // it, and as this run found it (full resolution, see FileStamps).
  std::optional<FileStamps> recorded_;  // nothing: a list without stamps
  FileStamps found_;
  int64_t scanFromNs_ = 0;     // the real clock before the scan looked at any file
  bool tooManyFiles_ = false;  // the scan stopped at maxFiles
};

}  // namespace arkwell::ftp
