#pragma once
// The folder of the running program as the update sees it: whether this
// user may replace its files, and the backups ("<name>.old") an update keeps
// until the new program has started.
#include <QString>
#include <QStringList>

namespace arkwell::update {

// The list of the backups an update kept, in the program folder.
inline constexpr const char* kBackupListName = ".arkwellbackup-update-backups";

QString backupPath(const QString& folder, const QString& name);

// The user may create files in `folder` and change each of `names` that
// exists there. A system install (a folder owned by root, or one made
// unchangeable) answers false.
bool mayReplaceFiles(const QString& folder, const QStringList& names);

// Adds `names` to the folder's backup list (their "<name>.old" are kept);
// false with the reason in `error` when the list cannot be written.
bool rememberBackups(const QString& folder, const QStringList& names, QString* error);

// Removes the backups the last update kept and their list: called when the
// new program has started. Touches no other file. Returns how many went.
int removeUpdateLeftovers(const QString& folder);

}  // namespace arkwell::update
