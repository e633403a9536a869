#pragma once
// Replaces a file's contents through a new file and a rename, so a crash or a
// full disk leaves either the old or the new contents, never half of them.
#include <QByteArray>
#include <QString>

namespace arkwell::core {

// Writes `bytes` to a temporary file beside `path`, forces it to disk, renames
// it over `path` and forces the folder to disk. Any failure (a short write, a
// full disk, the flush, the rename) removes the temporary file, leaves `path`
// as it was and returns false with the step and the system's reason in
// `error`. An existing file keeps its permissions; `ownerOnly` (a file that
// holds passwords) creates it readable by its owner only and takes group and
// other rights off an existing one. A symbolic link is written through.
bool replaceFileContents(const QString& path, const QByteArray& bytes, QString* error, bool ownerOnly = false);

// Removes the temporary files that replaceFileContents (or the archive
// writer) left in `folder` when the program was killed in the middle of a
// save (or a backup): only files with the mark, and only when older than a
// minute, so a save going on right now keeps its file. Returns how many were
// removed.
int removeAbandonedTemporaries(const QString& folder);

}  // namespace arkwell::core
