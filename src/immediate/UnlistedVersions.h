#pragma once
// Version archives that a run wrote but no saved version list names (the
// run was killed before it saved the list): found by their names and put
// into the list, with the file read from the archive and the time from the
// name, so the restore page shows them and retention removes them in time.
#include <QString>
#include <QStringList>
#include <optional>

#include "archive/BackupFile.h"
#include "core/Table.h"

namespace arkwell::immediate {

// The time stamp ("yyyy-mm-dd__hh_nn_ss") of a name made by the naming rule:
// stamp + "_" + the path with every character but ASCII letters and digits
// made "_" (+ "_" + a number when the name was taken) + ".KBU".
std::optional<QString> versionArchiveStamp(const QString& name);

// Appends a row to `list` for every archive in `targetFolder` that follows
// the naming rule, is named by no row and holds exactly one file whose path
// gives the name. Archives that cannot be read are left as they are. Gives
// the names it added.
QStringList adoptUnlistedVersions(const QString& targetFolder, core::Table& list, archive::TBackupFile& engine);

}  // namespace arkwell::immediate
