#pragma once
// A job's file list (.FLK): per file whether this run takes it, its path,
// size, the modification time the last successful run saw, the one this run
// found, and the name of its archive in the set.
#include <QDateTime>
#include <QString>

#include "core/Table.h"

namespace arkwell::ftp {

namespace flk_column {
enum : int { Active = 0, FQFN, Size, Last, Now, BackupFileName, Count };
}

// Title row and one empty row, as a list no run has filled yet.
core::Table emptyFileList();
// Sets the six titles (a loaded list may carry others).
void setFileListTitles(core::Table& list);
// "<job folder>.FLK": the list's file name in the data folder and in a set.
QString fileListName(const QString& jobName);
// A name the server gave that may name a local file in one folder: not
// empty, no separator, no NUL, not "." or "..".
bool isPlainName(const QString& name);
// The modification time as the list records it: local time, "yyyy-mm-dd hh:nn".
QString listTime(const QDateTime& time);

}  // namespace arkwell::ftp
