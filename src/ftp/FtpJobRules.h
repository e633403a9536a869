#pragma once
// The rules of the FTP job table (see core::ftp_column): the page's button
// states and the commands that edit the table. Pure functions over
// core::Table, no widgets; the naming and activity rules are the disk
// table's, whose first two columns are laid out alike.
#include <QString>

#include "core/Settings.h"
#include "core/Table.h"
#include "disk/DiskJobRules.h"

namespace arkwell::ftp {

// Remove: `selectedRow` is a job row of the table (1 .. last row).
// Backup (full and incremental): some row has column 0 exactly "Y" and a
// non-empty name and source, and some server record is marked usable.
disk::ButtonStates SetFTPButtons(const core::Table& ftpJobs, int selectedRow, const core::Settings& settings);

// Appends an inactive job ["N", disk::nextJobName(prefix), sourcePlaceholder,
// "*.*", "Y", "-"] and returns its row. A table without a title row first
// gets an empty one, so the job is never row 0.
int addFtpJobRow(core::Table& ftpJobs, const QString& prefix, const QString& sourcePlaceholder);

}  // namespace arkwell::ftp
