/*
 * Reads the agent's configuration file into an AgentConfig: the data folder, the settings, the
 * three job tables, the schedule codes, the ignore list and the language texts. readAgentConfig
 * throws when the file did not exist. Otherwise it reads each section through small lambdas, and
 * any key that is missing falls back to the value in a default-constructed core::Settings. Job
 * tables go through readTableKeys, which forces each table to its layout's column count. Numbered
 * lists go through readListKeys.
 */
#include "agent/AgentConfig.h"

#include "core/CoreError.h"
#include "core/JobTableLayouts.h"
#include "core/PasswordScrambler.h"
#include "core/ProfileFile.h"
#include "core/Settings.h"

namespace arkwell::agent {

namespace {

using core::ProfileFile;

// A table written as numbered keys (keys[c] + row, rows 0 to the count).
core::Table readTableKeys(const ProfileFile& ini, const QString& section, const QString& countKey,
                          const QStringList& keys, const core::TableLayout& layout) {
  // Starts from the layout's design titles, so a file with no rows still yields a table with its
  // title row.
  core::Table table({layout.designTitles});
  const int count = ini.readInteger(section, countKey, 0);
  // Rows 0 to count inclusive are read, so Count=2 reads Active0..Active2, which is three rows; a
  // count of zero or below reads nothing and keeps the design titles.
  for (int row = 0; row <= count && count > 0; ++row) {
    QStringList cells;
    for (const QString& key : keys) cells << ini.readString(section, key + QString::number(row));
    if (row == 0) {
      // The file's row 0 replaces the design titles entirely; rows 1 and up are appended after it.
      table = core::Table({cells});
    } else {
      table.appendRow(cells);
    }
  }
  // The column count comes from the layout, not from how many keys were read, so the FTP table's
  // six keys still give the layout's width.
  table.setColumnCount(layout.columnCount());
  return table;
}

// Reads keys named by number from `first` on: with count 3 and first 1, it reads keys "1", "2" and
// "3". A count of zero or below gives an empty list.
QStringList readListKeys(const ProfileFile& ini, const QString& section, const QString& countKey, int first) {
  QStringList values;
  const int count = ini.readInteger(section, countKey, 0);
  for (int i = 0; i < count; ++i) values << ini.readString(section, QString::number(first + i));
  return values;
}

}  // namespace

AgentConfig readAgentConfig(const QString& path) {
  const ProfileFile ini(path);
  // A missing file is an error; missing keys inside an existing file are not.
  if (!ini.existed()) throw core::CoreError(QStringLiteral("The agent configuration %1 does not exist").arg(path));
  AgentConfig config;
  core::Settings& s = config.data.settings;
  auto str = [&](const char* section, const char* key) {
    return ini.readString(QLatin1String(section), QLatin1String(key));
  };
  auto num = [&](const char* section, const char* key, int defaultValue) {
    return ini.readInteger(QLatin1String(section), QLatin1String(key), defaultValue);
  };
  auto flag = [&](const char* section, const char* key, bool defaultValue) {
    return ini.readBool(QLatin1String(section), QLatin1String(key), defaultValue);
  };
  // Supplies the fallback for every integer and flag key below; string keys have no default except
  // the language.
  const core::Settings defaults;

  config.dataFolder = str("General", "path");
  s.debugMode = flag("General", "Debugmode", defaults.debugMode);
  s.systemAccount = flag("General", "System", defaults.systemAccount);
  // Both service credentials are stored scrambled and are unscrambled here; the proxy and SMTP
  // passwords further down are read as stored.
  s.serviceAccount = core::UnscramblePassword(str("General", "serviceaccount"));
  s.servicePassword = core::UnscramblePassword(str("General", "servicepassword"));
  s.agentPort = num("Service", "Port", defaults.agentPort);
  config.scheduleCodes = readListKeys(ini, QStringLiteral("Schedule"), QStringLiteral("count"), 1);

  s.defaultDir = str("DiskBackup", "DefaultTarget");
  s.runBefore = str("DiskBackup", "RunBefore");
  s.runAfter = str("DiskBackup", "RunAfter");
  s.diskMaxDays = num("DiskBackup", "RemoveAfter", defaults.diskMaxDays);
  s.diskMinKeep = num("DiskBackup", "MinKeep", defaults.diskMinKeep);
  s.shutdownDelay = num("DiskBackup", "SDDelay", defaults.shutdownDelay);
  config.data.diskJobs =
      readTableKeys(ini, QStringLiteral("DiskBackup"), QStringLiteral("Count"),
                    {QStringLiteral("Active"), QStringLiteral("Name"), QStringLiteral("Source"), QStringLiteral("Mask"),
                     QStringLiteral("SubDirs"), QStringLiteral("Destination"), QStringLiteral("Last")},
                    core::diskTableLayout());

  // Slot 0 reads keys ending in "1" (Naam1, Host1, ...), slot 1 those ending in "2", and so on up
  // to kFtpServerCount.
  for (int slot = 0; slot < core::Settings::kFtpServerCount; ++slot) {
    core::FtpServerSettings& server = s.ftpServers[slot];
    const QString n = QString::number(slot + 1);
    auto text = [&](const char* key) { return ini.readString(QStringLiteral("FTP"), QLatin1String(key) + n); };
    server.name = text("Naam");
    server.host = text("Host");
    server.userId = text("UserID");
    server.password = text("Password");  // the agent's file holds it in clear
    server.port = text("Port");
    server.baseDir = text("BaseDir");
    // These three flags default to false, not to the values in `defaults`.
    server.passive = ini.readBool(QStringLiteral("FTP"), QStringLiteral("Passive") + n, false);
    server.canBeUsed = ini.readBool(QStringLiteral("FTP"), QStringLiteral("CanBeUsed") + n, false);
    server.tls = ini.readBool(QStringLiteral("FTP"), QStringLiteral("TLS") + n, false);
  }
  s.ftpMaxDays = num("FTP", "RemoveAfter", defaults.ftpMaxDays);
  s.ftpMinKeep = num("FTP", "MinKeep", defaults.ftpMinKeep);
  config.data.ftpJobs = readTableKeys(ini, QStringLiteral("FTP"), QStringLiteral("Count"),
                                      {QStringLiteral("Active"), QStringLiteral("Name"), QStringLiteral("Source"),
                                       QStringLiteral("Mask"), QStringLiteral("SubDirs"), QStringLiteral("Last")},
                                      core::ftpTableLayout());

  s.immediateTargetDir = str("ImBackup", "Target");
  s.immediateEvery = num("ImBackup", "Every", defaults.immediateEvery);
  s.immediateRemove = num("ImBackup", "Remove", defaults.immediateRemove);
  config.data.immediateJobs = readTableKeys(
      ini, QStringLiteral("ImBackup"), QStringLiteral("Count"),
      {QStringLiteral("Active"), QStringLiteral("Name"), QStringLiteral("Source"), QStringLiteral("SubDirs")},
      core::immediateTableLayout());

  s.internetAccess = num("Internet", "Access", defaults.internetAccess);
  s.proxyServer = str("Internet", "ProxyServer");
  s.proxyUserId = str("Internet", "ProxyUserID");
  s.proxyPassword = str("Internet", "ProxyPassword");
  s.language = str("Misc", "Language");
  // A blank or whitespace-only language falls back to the default language.
  if (s.language.trimmed().isEmpty()) s.language = defaults.language;

  s.reportsCreate = flag("Reports", "Create", defaults.reportsCreate);
  s.reportsFileDetails = flag("Reports", "FileDetails", defaults.reportsFileDetails);
  s.reportsSave = flag("Reports", "Save", defaults.reportsSave);
  s.reportsSaveDir = str("Reports", "ReportPath");
  s.reportsRemoveDays = num("Reports", "Remove", defaults.reportsRemoveDays);
  s.mailSend = flag("Reports", "Sendmail", defaults.mailSend);
  s.mailSmtp = str("Reports", "Smptserver");
  s.mailFrom = str("Reports", "From");
  // The recipient list has its own key layout, read by the core helper from the Reports section.
  s.recipients = core::readRecipients(ini, QStringLiteral("Reports"));
  s.mailSubject = str("Reports", "Subject");
  s.mailUser = str("Reports", "SmtpUser");
  s.mailPassword = str("Reports", "SmtpPassword");
  s.mailRequireCheckedCertificate =
      flag("Reports", "RequireCheckedCertificate", defaults.mailRequireCheckedCertificate);

  config.data.ignoreList = core::IgnoreList(readListKeys(ini, QStringLiteral("Ignore"), QStringLiteral("count"), 1));
  // The texts start at key 0, so the list index equals the text number that TextTable lookups use.
  config.texts = readListKeys(ini, QStringLiteral("Language"), QStringLiteral("Count"), 0);
  return config;
}

}  // namespace arkwell::agent
