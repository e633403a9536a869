#include "ftp/FileList.h"

#include <QDateTime>

#include "core/TextRoutines.h"

namespace arkwell::ftp {

core::Table emptyFileList() {
  core::Table list;
  setFileListTitles(list);
  list.appendRow(QStringList(flk_column::Count, QString()));
  return list;
}

void setFileListTitles(core::Table& list) {
  const QStringList titles{QStringLiteral("Active"), QStringLiteral("FQFN"), QStringLiteral("Size"),
                           QStringLiteral("Last"),   QStringLiteral("Now"),  QStringLiteral("BackupFileName")};
  for (int column = 0; column < flk_column::Count; ++column) list.setCell(0, column, titles[column]);
  list.setColumnCount(flk_column::Count);
}

QString fileListName(const QString& jobName) {
  return core::SanitizeName(jobName) + QStringLiteral(".FLK");
}

bool isPlainName(const QString& name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

QString listTime(const QDateTime& time) {
  return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

}  // namespace arkwell::ftp
