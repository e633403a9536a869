#pragma once
// Replaces a file's contents through a new file and a rename, so a crash or a
// full disk leaves either the old or the new contents, never half of them.
#include <QByteArray>
#include <QString>
#include <functional>

namespace arkwell::core {

// Writes `bytes` to a temporary file beside `path`, forces it to disk, renames
// it over `path` and forces the folder to disk. Any failure (a short write, a
// full disk, the flush, the rename) removes the temporary file, leaves `path`
// as it was and returns false with the step and the system's reason in
// `error`. An existing file keeps its permissions; `ownerOnly` (a file that
// holds passwords) creates it readable by its owner only and takes group and
// other rights off an existing one. A symbolic link is written through.
bool replaceFileContents(const QString& path, const QByteArray& bytes, QString* error, bool ownerOnly = false);

// Writes `bytes` to a new owner-only file the way replaceFileContents does,
// then gives it the first of nameFor(0), nameFor(1), ... nameFor(attempts - 1)
// that nothing holds yet, never replacing anything (so two writers at once
// each keep their file). Returns that path; empty with the failed step in
// `error` when the file cannot be written or every name is taken.
QString writeUnderFreeName(const std::function<QString(int)>& nameFor, int attempts, const QByteArray& bytes,
                           QString* error);

// Removes the temporary files that replaceFileContents (or the archive
// writer) left in `folder` when the program was killed in the middle of a
// save (or a backup): only files with the mark, and only when older than a
// minute, so a save going on right now keeps its file. Returns how many were
// removed.
int removeAbandonedTemporaries(const QString& folder);

}  // namespace arkwell::core
