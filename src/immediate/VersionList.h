#pragma once
// The version list "filelist.lst" in the immediate backup's target folder:
// one row per stored version (the file's full path, when it was stored,
// the version archive's name). The runs add to it; the restore page lists it.
#include <QDateTime>
#include <QString>

#include "core/Table.h"

namespace arkwell::immediate {

inline const QString kVersionListName = QStringLiteral("filelist.lst");

namespace version_column {
enum : int { OrgName = 0, DateTime, BackupName, Count };
}

// The version list's file in `targetFolder`.
QString versionListPath(const QString& targetFolder);

// "yyyy-mm-dd__hh_nn_ss": sorts as the times do.
QString versionStamp(const QDateTime& time);

// Only the title row.
core::Table emptyVersionList();
// The list in `targetFolder` (the empty list when there is none yet).
// Throws CoreError naming the file when it exists but cannot be read.
core::Table loadVersionList(const QString& targetFolder);

// The rows as the restore page shows them: grouped by file (letter case
// ignored), each file's versions oldest first. The title row stays first.
core::Table versionsByFile(core::Table list);

// Whether a version of `originalPath` is shown under the filter text: the
// text matches any part of the path, "*" and "?" as in file masks, ASCII
// letter case ignored; an empty filter shows all.
bool versionShown(const QString& originalPath, const QString& filter);

// A version archive named by the list: a plain file name in the target
// folder; anything else (a folder part, "..") is never opened or deleted.
bool isVersionArchiveName(const QString& name);

}  // namespace arkwell::immediate
