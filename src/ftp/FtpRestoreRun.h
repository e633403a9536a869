#pragma once
// A restore from the FTP sets: connect to a usable server, pick a job folder
// and a set, choose files from the set's file list, then download each
// chosen file's archive (with its further volumes) into the temporary folder
// and restore it where it came from or below another folder. The page shows
// `state()`; every step talks only to the run host, like the other runs.
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include "archive/BackupFile.h"
#include "archive/RestoreOutput.h"
#include "core/ProgramData.h"
#include "core/RunHost.h"
#include "core/Table.h"
#include "disk/DiskRestoreRun.h"
#include "ftp/FileList.h"
#include "ftp/FtpClient.h"

namespace arkwell::ftp {

// What the page shows.
struct FtpRestoreState {
  QString serverStatus;  // "<name> connecting...", "<name>  connected!", "Problem connecting...", ...
  QString jobFolder;
  QString setName;
  QString kind;   // "Full backup" / "Incremental backup"
  QString count;  // files in the set, or why there are none
  QStringList jobs;
  QStringList sets;
  bool startEnabled = false;
};

class FtpRestoreRun {
 public:
  static constexpr int kAskEachFile = 5;

  FtpRestoreRun(core::RunHost& host, core::ProgramData& data, archive::TBackupFile& engine, FtpClient& client);

  // A pause that keeps the host alive; tests may shorten it.
  std::function<void(int ms)> pause;
  // The most rows of a set's file list that are read (tests lower it).
  int maxListRows = kMaxFileListRows;

  // Names of the usable server records, in record order.
  QStringList serverNames() const;
  // The connect button: disconnects when connected, else connects to the
  // first record of that name and lists its job folders.
  void connectButton(const QString& serverName);
  void jobClicked(const QString& jobFolder);
  // Fetches the set's file list; on failure the list is emptied, Start
  // stays disabled and `count` says why.
  void setClicked(const QString& setName);
  // The files the set holds (FQFN of its active rows), in list order.
  QStringList offeredFiles() const;
  // Restores the chosen files, with a report of its own; disconnects at the
  // end. True when every chosen archive was downloaded and restored.
  bool restore(const disk::RestoreChoice& choice);
  // The Abort button.
  void abort();

  const FtpRestoreState& state() const { return state_; }
  const core::Table& fileList() const { return fileList_; }
  // An FTP backup is busy: the page's steps only say "FTP-Backup in progress...".
  bool backupBusy() const;

  // Counters of the last restore.
  int offered = 0;
  int selected = 0;
  int archivesRestored = 0;
  int skipped = 0;
  int locked = 0;
  int failedArchives = 0;

  // "hh:nn:ss" since the restore began; the transfer display refreshes the
  // time label with it while a download goes on.
  QString elapsed() const;

  // Engine events.
  void BackupFileFTPRestoreFile(std::string& filename, bool& doRestore);
  void fileRestored(const std::string& filename);
  // As the backup's BackupFileFTPProgress: the time, the file-details line
  // ("Include file-details"), the current file and its bar, Abort.
  void BackupFileFTPProgress(const std::string& filename, int percent, bool& goOn);

 private:
  QString text(int number) const;
  void addLine(const QString& line);
  // Downloads name, name.002, ...; false when the first fails.
  bool downloadArchive(const QString& name, QStringList& downloaded);
  bool restoreArchive(const QString& name, const QString& path);
  void clearInformation();
  // The file-details line of a restored file, once per file.
  void listFile(const QString& path);

  core::RunHost& host_;
  core::ProgramData& data_;
  archive::TBackupFile& engine_;
  FtpClient& client_;
  FtpRestoreState state_;
  core::Table fileList_;
  QString serverName_;
  bool abort_ = false;
  QElapsedTimer clock_;
  int fileNumber_ = 0;
  QString lastListed_;
  bool askEachFile_ = false;
  bool memoReadOnly_ = false;
  std::string targetFolder_;
  std::string expectedTarget_;  // where the archive being restored may write
  archive::LinkFreeCheck linkCheck_;
};

}  // namespace arkwell::ftp
