// Feeds bytes to the table-file decoder. Besides not crashing, a decoded row
// written again must decode to the same cells: a table that is read and saved
// never changes what it holds.
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "core/CsvCodec.h"

namespace {

// Every form of line break in a cell is stored as one and read back as CR LF.
QStringList foldedBreaks(QStringList cells) {
  for (QString& cell : cells) {
    cell.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    cell.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  }
  return cells;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  for (const QStringList& row : arkwell::core::decodeCsv(text)) {
    const QString again = arkwell::core::encodeCsvRow(row);
    const QList<QStringList> back = arkwell::core::decodeCsv(again);
    const QStringList folded = foldedBreaks(row);
    const QStringList backFolded = foldedBreaks(back.value(0));
    if (back.size() != 1 || backFolded != folded) {
      std::fprintf(stderr, "row changed on a second pass: %s -> %s\n", qPrintable(row.join(u'|')),
                   qPrintable(backFolded.join(u'|')));
      std::abort();
    }
  }
  return 0;
}
