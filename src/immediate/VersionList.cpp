/*
 * Helpers for the version list table: its path, the stamp format, loading, the ordering the
 * restore page shows, the filter test and the check on archive names.
 */
#include "immediate/VersionList.h"

#include <algorithm>

#include "core/PathJoin.h"
#include "core/TableFile.h"
#include "platform/FileMask.h"

namespace arkwell::immediate {

namespace vc = version_column;

QString versionListPath(const QString& targetFolder) {
  return core::joinPath(targetFolder, kVersionListName);
}

QString versionStamp(const QDateTime& time) {
  return time.toString(QStringLiteral("yyyy-MM-dd__HH_mm_ss"));
}

core::Table emptyVersionList() {
  return core::Table({{QStringLiteral("Org.Name"), QStringLiteral("DateTime"), QStringLiteral("BackupName")}});
}

core::Table loadVersionList(const QString& targetFolder) {
  core::Table list = core::loadTableFile(versionListPath(targetFolder)).value_or(core::Table());
  // A missing or empty file gives the title row alone, so callers can always take row 0 as the
  // title.
  return list.rowCount() == 0 ? emptyVersionList() : list;
}

core::Table versionsByFile(core::Table list) {
  // With fewer than three rows there is at most one version, so nothing needs sorting.
  if (list.rowCount() < 3) return list;
  QList<QStringList> rows = list.rows().mid(1);
  std::stable_sort(rows.begin(), rows.end(), [](const QStringList& a, const QStringList& b) {
    const QString pathA = a.value(vc::OrgName);
    const QString pathB = b.value(vc::OrgName);
    // The sort is stable: paths are compared ignoring case, then stamps as text, which sort as the
    // times do; fully equal rows keep their list order.
    if (const int byPath = pathA.compare(pathB, Qt::CaseInsensitive)) return byPath < 0;
    return a.value(vc::DateTime) < b.value(vc::DateTime);
  });
  rows.prepend(list.row(0));
  return core::Table(rows);
}

bool versionShown(const QString& originalPath, const QString& filter) {
  const QString text = filter.trimmed();
  if (text.isEmpty()) return true;
  // The text anywhere in the path, with the wildcards of file masks.
  return platform::matchesPattern(originalPath.toStdString(), "*" + text.toStdString() + "*");
}

bool isVersionArchiveName(const QString& name) {
  return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".") &&
         name != QLatin1String("..");
}

}  // namespace arkwell::immediate
