#include "help/HyperlinkField.h"

#include <QStringList>

namespace arkwell::help {

namespace {

// Words and quoted strings; a quote left open runs to the end.
QStringList splitInstruction(const QString& instruction) {
  QStringList tokens;
  qsizetype i = 0;
  const qsizetype n = instruction.size();
  while (i < n) {
    while (i < n && instruction[i].isSpace()) ++i;
    if (i >= n) break;
    if (instruction[i] == QLatin1Char('"')) {
      const qsizetype close = instruction.indexOf(QLatin1Char('"'), i + 1);
      const qsizetype end = close < 0 ? n : close;
      tokens << instruction.mid(i + 1, end - i - 1);
      i = end + 1;
    } else {
      const qsizetype start = i;
      while (i < n && !instruction[i].isSpace() && instruction[i] != QLatin1Char('"')) ++i;
      tokens << instruction.mid(start, i - start);
    }
  }
  return tokens;
}

}  // namespace

QString hyperlinkTarget(const QString& instruction) {
  const QStringList tokens = splitInstruction(instruction);
  if (tokens.isEmpty() || tokens.first().compare(QLatin1String("HYPERLINK"), Qt::CaseInsensitive) != 0) return {};
  QString address;
  QString location;
  for (qsizetype i = 1; i < tokens.size(); ++i) {
    const QString& token = tokens[i];
    if (token.startsWith(QLatin1Char('\\')) && token.size() == 2) {
      const QChar sw = token[1].toLower();
      // \l names a bookmark; \o (tip) and \t (target frame) carry an argument we do not use.
      if (sw == QLatin1Char('l') && i + 1 < tokens.size()) location = tokens[++i];
      if (sw == QLatin1Char('o') || sw == QLatin1Char('t')) ++i;
      continue;
    }
    if (address.isEmpty()) address = token;
  }
  if (!location.isEmpty()) return address + QLatin1Char('#') + location;
  return address.trimmed();
}

}  // namespace arkwell::help
