#pragma once
// A job's file list (.FLK): per file whether this run takes it, its path,
// size, the modification time the last successful run saw, the one this run
// found, and the name of its archive in the set.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>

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
QString listTime(int64_t modifiedNs);

// The most files one job's list may hold. An FTP run refuses a larger job
// (its sets could not be restored), and the restore page reads no set list
// beyond it: a list of a million rows froze the window for 19 s and took
// 1.3 GB.
inline constexpr int kMaxFileListRows = 500000;
// The most bytes of a set's file list the restore page downloads; a list of
// kMaxFileListRows long paths stays well below it.
inline constexpr int64_t kMaxFileListBytes = 256LL * 1024 * 1024;

enum class FileListRead { Read, Missing, TooLong };
// Reads a file list a line at a time (the table-file convention) and calls
// `pump` every few thousand rows, so a window keeps answering while a long
// list is read. With `activeOnly` only the title row and the rows whose
// Active is "Y" are kept. TooLong, with `list` emptied, as soon as more than
// `maxRows` rows below the title are found. Throws core::CoreError naming the
// file when it exists but cannot be read.
FileListRead readFileList(const QString& path, core::Table& list, bool activeOnly, int maxRows,
                          const std::function<void()>& pump);

}  // namespace arkwell::ftp
