// The agent reads back what the window writes into its configuration, and
// a missing or damaged file is said or read safely.
#include <gtest/gtest.h>

#include <QFile>

#include "agent/AgentConfig.h"
#include "core/CoreError.h"
#include "core/JobTableLayouts.h"
#include "core/Paths.h"
#include "core/SettingsStore.h"
#include "support/TempDir.h"

namespace arkwell::agent {
namespace {

TEST(AgentConfigRead, WhatTheWindowWritesComesBack) {
  test::TempDir dir;
  const QString root = QString::fromStdString(dir.path());
  // The configuration file that WriteAgentConfig writes, and that is read back below, is the one
  // this path record names.
  const core::PathRecord paths = core::makePathRecord("/opt/x/arkwellbackup", root, "/nowhere");
  // Writing a file inside it creates the arkwellbackup folder under the temporary root.
  test::writeFile(dir / "arkwellbackup/.keep", "");
  core::ProgramData data;
  core::Settings& s = data.settings;
  s.debugMode = true;
  s.agentPort = 9177;
  s.shutdownDelay = 30;
  s.diskMaxDays = 7;
  s.ftpServers[1] = {"Office", "ftp.local", "/bk", true, true, "ftp-secret", "2121", "ann", true};
  s.immediateTargetDir = "/versions";
  s.immediateEvery = 3;
  s.reportsSave = true;
  s.reportsSaveDir = "/reports";
  s.mailSend = true;
  s.mailSmtp = "mail.lan:587";
  s.recipients = {"a@x", "b@x"};
  s.mailUser = "mailer";
  s.mailPassword = "mail-secret";
  s.mailRequireCheckedCertificate = true;
  s.proxyPassword = "proxy-secret";
  // Row 0 of each table is the layout's title row, followed by the data rows.
  data.diskJobs = core::Table({core::diskTableLayout().designTitles,
                               {"Y", "Docs", "/home/a", "*.*", "Y", "/backup", "-"},
                               {"N", "Mail", "/m", "*.eml", "N", "/b2", "05-03-2026 10:30"}});
  data.immediateJobs = core::Table({core::immediateTableLayout().designTitles, {"Y", "Docs", "/home/a", "N"}});
  data.ignoreList = core::IgnoreList(QStringList{"/tmp/", "/cache/"});
  // The ninth column of this schedule row is the code that is expected back in scheduleCodes.
  data.schedule = core::Table({core::scheduleTableLayout().designTitles,
                               {"Y", "Monday", "10:00", "Y", "N", "N", "N", "N", "1110:0010000", "N"}});
  // The text list is written alongside the data and comes back as config.texts.
  core::WriteAgentConfig(paths, data, {"zero", "one", "two"});

  const AgentConfig config = readAgentConfig(paths.AgentConfigFile);
  // The data folder is read back with a trailing "/" added.
  EXPECT_EQ(config.dataFolder, paths.DataFolder + "/");
  EXPECT_EQ(config.scheduleCodes, QStringList{"1110:0010000"});
  EXPECT_EQ(config.texts, (QStringList{"zero", "one", "two"}));
  // Table equality covers the title row and every cell, including the "-" and the date text.
  EXPECT_EQ(config.data.diskJobs, data.diskJobs);
  EXPECT_EQ(config.data.immediateJobs, data.immediateJobs);
  EXPECT_EQ(config.data.ignoreList.entries(), data.ignoreList.entries());
  const core::Settings& r = config.data.settings;
  EXPECT_TRUE(r.debugMode);
  EXPECT_EQ(r.agentPort, 9177);
  EXPECT_EQ(r.shutdownDelay, 30);
  EXPECT_EQ(r.diskMaxDays, 7);
  EXPECT_EQ(r.ftpServers[1], s.ftpServers[1]);
  EXPECT_EQ(r.immediateTargetDir, "/versions");
  EXPECT_EQ(r.immediateEvery, 3);
  EXPECT_TRUE(r.reportsSave && r.mailSend);
  EXPECT_EQ(r.reportsSaveDir, "/reports");
  EXPECT_EQ(r.mailSmtp, "mail.lan:587");
  EXPECT_EQ(r.recipients, s.recipients);
  EXPECT_EQ(r.mailUser, "mailer");
  // Passwords are written and come back as given, here the mail and proxy ones.
  EXPECT_EQ(r.mailPassword, "mail-secret");
  EXPECT_TRUE(r.mailRequireCheckedCertificate);
  EXPECT_EQ(r.proxyPassword, "proxy-secret");
}

TEST(AgentConfigRead, AMissingFileIsSaidAndADamagedOneReadsSafely) {
  test::TempDir dir;
  const QString path = QString::fromStdString(dir / "arkwellbackupservice.cfg");
  // A missing file must throw, and the CoreError's message must name the file's path.
  try {
    readAgentConfig(path);
    ADD_FAILURE() << "no error for a missing file";
  } catch (const core::CoreError& e) {
    EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
  }
  // Five rows announced, one given, and an older layout without masks.
  test::writeFile(path.toStdString(),
                  "[DiskBackup]\nCount=5\nActive0=Actief\nName0=Naam\nActive1=Y\nName1=Docs\nSource1=/a\n"
                  "[Schedule]\ncount=x\n");
  const AgentConfig config = readAgentConfig(path);
  // Count=5 means rows 1 to 5 after the title row 0, so there are six rows even though only row 1
  // has keys.
  ASSERT_EQ(config.data.diskJobs.rowCount(), 6);
  // Active1, Name1 and Source1 fill the first three of the seven columns; the rest read as empty.
  EXPECT_EQ(config.data.diskJobs.row(1), (QStringList{"Y", "Docs", "/a", "", "", "", ""}));
  EXPECT_EQ(config.data.diskJobs.row(5), QStringList(7, QString()));
  // "count=x" is no number, so the schedule gives no codes.
  EXPECT_TRUE(config.scheduleCodes.isEmpty());
  EXPECT_EQ(config.data.settings.immediateEvery, 5) << "missing keys take the defaults";
  EXPECT_EQ(config.data.settings.agentPort, 9099);
}

}  // namespace
}  // namespace arkwell::agent
