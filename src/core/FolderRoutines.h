#pragma once
// Folder routines shared by the workflows. None of them throws.
#include <QString>

namespace arkwell::core {

// Makes `folder` and every missing folder above it readable by their owner
// only (0700, whatever the umask); folders already there stay as they are.
// True when `folder` is a folder afterwards.
bool makeOwnerOnlyPath(const QString& folder);
// Deletes every entry of `folder` that is not a folder (symbolic links as
// links). Read-only files are kept and make the result false; so does any
// failed deletion. True for an empty folder.
bool EmptyDirectory(const QString& folder);
// Waits up to 2.5 s (five pauses of 500 ms) for `folder` to exist, e.g. a
// network mount coming up. Reports nothing: the caller tests the folder.
void WaitForDirectory(const QString& folder);
// True when a file (not a folder) matches: the last part of `pattern` may
// hold Windows wildcards ("/data/*.rep").
bool FileExistsAny(const QString& pattern);

}  // namespace arkwell::core
