/*
 * Parses and prints four-part versions. runningVersion pads a shorter text with zeros and then
 * reuses parseVersion.
 */
#include "update/ProgramVersion.h"

#include <QStringList>

namespace arkwell::update {

namespace {

// At most nine digits, so toUInt always fits a quint32 (999999999 does). Signs, blanks and empty
// parts are refused.
std::optional<quint32> number(const QString& part) {
  if (part.isEmpty() || part.size() > 9) return std::nullopt;
  for (const QChar c : part) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  }
  return part.toUInt();
}

}  // namespace

std::optional<ProgramVersion> parseVersion(const QString& text) {
  const QStringList parts = text.trimmed().split(QLatin1Char('.'));
  if (parts.size() != 4) return std::nullopt;
  ProgramVersion version{};
  for (int i = 0; i < 4; ++i) {
    const auto n = number(parts[i]);
    if (!n) return std::nullopt;
    version[i] = *n;
  }
  return version;
}

ProgramVersion runningVersion(const QString& text) {
  QStringList parts = text.trimmed().split(QLatin1Char('.'));
  if (parts.size() > 4) return {};
  while (parts.size() < 4) parts << QStringLiteral("0");
  return parseVersion(parts.join(QLatin1Char('.'))).value_or(ProgramVersion{});
}

QString versionText(const ProgramVersion& version) {
  return QStringLiteral("%1.%2.%3.%4").arg(version[0]).arg(version[1]).arg(version[2]).arg(version[3]);
}

}  // namespace arkwell::update
