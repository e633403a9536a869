/*
 * Works out the FTP job page's button states and adds new rows to the FTP job table. Job names
 * come from the disk rules, which can read this table because its Active and Name columns sit
 * where the disk table's do. Both functions treat row 0 as the title row.
 */
#include "ftp/FtpJobRules.h"

#include <algorithm>

#include "core/JobTableLayouts.h"

namespace arkwell::ftp {

namespace col = core::ftp_column;

// The shared disk helpers read these two columns by the disk layout.
static_assert(int{col::Active} == int{core::disk_column::Active} && int{col::Name} == int{core::disk_column::Name});

namespace {

bool rowEnablesButtons(const core::Table& table, int row) {
  return table.cell(row, col::Active) == QLatin1String("Y") && !table.cell(row, col::Name).isEmpty() &&
         !table.cell(row, col::Source).isEmpty();
}

}  // namespace

disk::ButtonStates SetFTPButtons(const core::Table& ftpJobs, int selectedRow, const core::Settings& settings) {
  disk::ButtonStates states;
  // Row 0 is the title row, so only rows 1 up to the last can be removed. An empty table or a
  // negative selection leaves Remove off.
  states.remove = selectedRow >= 1 && selectedRow < ftpJobs.rowCount();
  const bool serverUsable = std::any_of(settings.ftpServers.begin(), settings.ftpServers.end(),
                                        [](const core::FtpServerSettings& server) { return server.canBeUsed; });
  // The loop stops at the first row that qualifies. It never runs when no server record is usable,
  // so Backup then stays false.
  for (int row = 1; serverUsable && row < ftpJobs.rowCount() && !states.backup; ++row) {
    states.backup = rowEnablesButtons(ftpJobs, row);
  }
  return states;
}

int addFtpJobRow(core::Table& ftpJobs, const QString& prefix, const QString& sourcePlaceholder) {
  const QString name = disk::nextJobName(ftpJobs, prefix);
  if (ftpJobs.rowCount() == 0) ftpJobs.appendRow(QStringList(col::Count, QString()));
  ftpJobs.appendRow(
      {QStringLiteral("N"), name, sourcePlaceholder, QStringLiteral("*.*"), QStringLiteral("Y"), QStringLiteral("-")});
  return ftpJobs.rowCount() - 1;
}

}  // namespace arkwell::ftp
