/*
 * Builds the addresses the update fetches: the server list from the environment or the compiled-in
 * defaults, the information file's address from the program path, and file addresses moved from
 * the default server to the selected one.
 */
#include "update/UpdateAddress.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace arkwell::update {

namespace {

constexpr const char* kTestSwitch = "vek";
constexpr int kServerCount = 2;

}  // namespace

QStringList updateServers() {
  // A non-blank variable replaces both defaults, and only its first two addresses are used. A
  // variable of only blanks falls back to the defaults.
  const QString configured = qEnvironmentVariable("ARKWELLBACKUP_UPDATE_SERVER").trimmed();
  if (!configured.isEmpty()) {
    return configured.split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts).mid(0, kServerCount);
  }
  QStringList servers;
  for (const char* server : kDefaultServers) servers << QString::fromLatin1(server);
  return servers;
}

bool hasTestSwitch(const QStringList& arguments) {
  // Only the first two arguments are searched, each compared whole and case-sensitively.
  return arguments.mid(0, 2).contains(QLatin1String(kTestSwitch));
}

QString informationFileName(const QString& programPath, bool testSwitch) {
  // completeBaseName drops only the last suffix. For example, "/opt/Tool.bin" gives "tool", so the
  // name is "tool.INF", or "xtool.INF" with the switch.
  const QString p = QFileInfo(programPath).completeBaseName().toLower();
  return (testSwitch ? QStringLiteral("x") : QString()) + p + QStringLiteral(".INF");
}

QString serverBase(const QString& server) {
  QString base = server.trimmed();
  if (!base.contains(QStringLiteral("://"))) base.prepend(QStringLiteral("http://"));
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base;
}

QString informationUrl(const QString& server, const QString& programPath, bool testSwitch) {
  const QString p = QFileInfo(programPath).completeBaseName().toLower();
  return serverBase(server) + QStringLiteral("/updates/") + p + QLatin1Char('/') +
         informationFileName(programPath, testSwitch);
}

QString onSelectedServer(const QString& fileUrl, const QString& selectedServer) {
  QUrl url(fileUrl);
  const QUrl standard(serverBase(QString::fromLatin1(kDefaultServers[0])));
  // Matched by host alone, whatever scheme or port the file address uses.
  if (url.host().compare(standard.host(), Qt::CaseInsensitive) != 0) return fileUrl;
  const QUrl selected(serverBase(selectedServer));
  url.setScheme(selected.scheme());
  url.setHost(selected.host());
  // A selected server without a port gives -1, which clears any port the file address had.
  url.setPort(selected.port());
  return url.toString();
}

}  // namespace arkwell::update
