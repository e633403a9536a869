#pragma once
// The backup sets on the server: job folder / "F_" or "I_" + yyyymmdd_hh_nn /
// one archive per file and the job's file list, which is uploaded last, so
// a set holding it is complete. Listings and removal work on the client's
// current folder.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace arkwell::ftp {

class FtpClient;

struct RemoteSet {
  QString name;
  bool complete = true;  // holds its file list
};

// "F_" (full) or "I_" (incremental) + the run's start as yyyymmdd_hh_nn.
QString SetFolderName(bool full, const QDateTime& start);
// Exactly `prefix` + "_" + yyyymmdd_hh_nn: only such folders take part in retention.
bool isSetFolderName(const QString& name, QChar prefix);

// The sets of one kind that are due for removal, oldest first. Only set
// folders of that kind count; they are taken in name (time) order whatever
// the listing order. The newest `minKeep` + 1 complete sets are kept; of the
// others, those at or before now minus `days` days are due.
QStringList ParseDirList(QList<RemoteSet> sets, QChar prefix, const QDateTime& now, int days, int minKeep);

// Folder names of the current folder in listing order, without "." and
// "..", only those starting with `prefix` when one is given (case counts).
// False, with the list untouched, when the listing fails.
bool GetDirList(FtpClient& client, const QString& prefix, QStringList& list);
// Names of the current folder's entries that are no folders.
bool GetFileList(FtpClient& client, QStringList& list);

// In a job folder: removes the due full and incremental sets (every file,
// then the folder). `listName` is the job's file-list name that marks a
// complete set. False at the first failure, with the reason in `error`.
bool RemoveOldSets(FtpClient& client, const QString& listName, const QDateTime& now, int days, int minKeep,
                   const std::function<void(int ms)>& pause, QString& error);

}  // namespace arkwell::ftp
