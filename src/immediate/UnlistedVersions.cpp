/*
 * Finds version archives in the target folder that no row of the version list names, and makes a
 * row for each one by reading the single file it holds. A name must match the stamp pattern, and
 * its middle part must be what SanitizeName makes of the stored path, optionally followed by "_"
 * and a number of at least 2.
 */
#include "immediate/UnlistedVersions.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

#include "archive/ArchiveFormat.h"
#include "core/PathJoin.h"
#include "core/TextRoutines.h"
#include "immediate/VersionList.h"

namespace arkwell::immediate {

namespace {

const QRegularExpression& namePattern() {
  // Capture 1 is the stamp and capture 2 the sanitized path; the ".KBU" extension is matched with
  // its letter case.
  static const QRegularExpression pattern(
      QStringLiteral(R"(^(\d{4}-\d{2}-\d{2}__\d{2}_\d{2}_\d{2})_([A-Za-z0-9_]+)\.KBU$)"));
  return pattern;
}

// Whether `sanitized` (the name between stamp and extension) is what the
// naming rule makes of `path`, with or without the number of a taken name.
bool nameFitsPath(const QString& sanitized, const QString& path) {
  const QString made = core::SanitizeName(path);
  if (sanitized == made) return true;
  if (!sanitized.startsWith(made + QLatin1Char('_'))) return false;
  const QString number = sanitized.mid(made.size() + 1);
  bool ok = false;
  // Example: if the path gives "C__a_txt", then "C__a_txt_3" fits, while "C__a_txt_1" and
  // "C__a_txt_x" do not.
  return number.toInt(&ok) >= 2 && ok;
}

}  // namespace

std::optional<QString> versionArchiveStamp(const QString& name) {
  const QRegularExpressionMatch match = namePattern().match(name);
  if (!match.hasMatch()) return std::nullopt;
  return match.captured(1);
}

QStringList adoptUnlistedVersions(const QString& targetFolder, core::Table& list, archive::TBackupFile& engine) {
  QStringList added;
  QSet<QString> listed;
  // Row 0 is the title row, so the names start at row 1.
  for (int row = 1; row < list.rowCount(); ++row) listed.insert(list.cell(row, version_column::BackupName));
  const QStringList names = QDir(targetFolder).entryList({QStringLiteral("*.KBU")}, QDir::Files, QDir::Name);
  for (const QString& name : names) {
    if (listed.contains(name)) continue;
    const QRegularExpressionMatch match = namePattern().match(name);
    if (!match.hasMatch()) continue;
    std::vector<std::string> lines;
    std::string title;
    try {
      engine.ReadArchiveInfo(core::joinPath(targetFolder, name).toStdString(), &lines, title);
    } catch (const archive::ArchiveError&) {
      continue;
    }
    // An archive holding no file or more than one is not a single version and is skipped.
    if (lines.size() != 1) continue;
    const auto entry = archive::format::parseFileListLine(lines.front());
    // When the line does not parse, the path is the text before its last tab, or the whole line
    // when it has no tab.
    const QString path =
        QString::fromStdString(entry ? entry->path : lines.front().substr(0, lines.front().rfind('\t')));
    if (!nameFitsPath(match.captured(2), path)) continue;
    list.appendRow({path, match.captured(1), name});
    added << name;
  }
  return added;
}

}  // namespace arkwell::immediate
