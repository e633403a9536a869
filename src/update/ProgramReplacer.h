#pragma once
// Puts verified new program files in place of the old ones, all or none:
// each old file stays as "<name>.old" (a second link to it, so the name
// never disappears) and the new one is renamed over the name in one step.
// When any file fails, the ones already replaced get their old file back.
#include <QList>
#include <QString>

namespace arkwell::update {

class StagedFile;

// Throws UpdateError (kErrorInstall) naming the file that failed, and any
// that could not be put back. On success the backups are listed for
// removeUpdateLeftovers.
void replaceProgramFiles(const QString& folder, const QList<StagedFile*>& files);

}  // namespace arkwell::update
