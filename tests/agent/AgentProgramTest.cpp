// The agent program as a real child process on a temporary data folder:
// registering and removing it, and a disk backup asked over the status link
// whose archive appears, then SIGTERM.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTest>

#include "agent/AgentLink.h"
#include "agent/RegistryServiceManager.h"
#include "core/JobTableLayouts.h"
#include "core/Paths.h"
#include "core/SettingsStore.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace arkwell::agent {
namespace {

quint16 freePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

class AgentProgram : public ::testing::Test {
 protected:
  test::TempDir dir;  // first: the members below are made from it
  QString root = QString::fromStdString(dir.path());
  test::ScopedEnv appData{"ARKWELLBACKUP_APPDATA", dir / "appdata"};
  test::ScopedEnv config{"XDG_CONFIG_HOME", dir / "config"};
  test::ScopedEnv sysDir{"ARKWELLBACKUP_SYSDIR", dir / "sys"};
  test::ScopedEnv powerOff{"ARKWELLBACKUP_POWEROFF_COMMAND", "touch " + (dir / "poweroff-called")};
  test::ScopedEnv services{"ARKWELLBACKUP_SERVICES", "registry"};
  quint16 port = freePort();
  test::ScopedEnv agentPort{"ARKWELLBACKUP_AGENT_PORT", std::to_string(port)};

  int runAgent(const QStringList& arguments, QString* output = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(ARKWELL_AGENT_PROGRAM), arguments);
    EXPECT_TRUE(p.waitForFinished(20000));
    if (output) *output = QString::fromUtf8(p.readAll());
    return p.exitCode();
  }
};

TEST_F(AgentProgram, InstallsAndUninstallsItselfWithTheRegistry) {
  EXPECT_EQ(runAgent({"/install", "/silent"}), 0);
  EXPECT_TRUE(QFile::exists(RegistryServiceManager::registrationFile()));
  EXPECT_EQ(runAgent({"/uninstall", "/silent"}), 0);
  EXPECT_FALSE(QFile::exists(RegistryServiceManager::registrationFile()));
  QString output;
  EXPECT_EQ(runAgent({"/bogus"}, &output), 2);
  EXPECT_TRUE(output.contains("unknown switches: /bogus")) << output.toStdString();
}

TEST_F(AgentProgram, RunsTheDiskJobAskedOverTheLinkAndEndsOnSigterm) {
  const QString data = root + "/appdata/arkwellbackup";
  QDir().mkpath(data);
  QDir().mkpath(root + "/src");
  QFile file(root + "/src/a.txt");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("alpha");
  file.close();
  core::ProgramData programData;
  programData.diskJobs = core::Table(
      {core::diskTableLayout().designTitles, {"Y", "Docs", root + "/src", "*.*", "Y", root + "/dest", "-"}});
  programData.ignoreList = core::IgnoreList(QStringList{});
  core::WriteAgentConfig(core::makePathRecord("/opt/arkwellbackup", root + "/appdata", "/nowhere"), programData, {});

  QProcess agent;
  agent.setProcessChannelMode(QProcess::MergedChannels);
  agent.start(QStringLiteral(ARKWELL_AGENT_PROGRAM), {});
  ASSERT_TRUE(agent.waitForStarted(10000));
  AgentLink link(port);
  ASSERT_TRUE(QTest::qWaitFor([&] { return link.open(); }, 10000)) << agent.readAll().toStdString();
  ASSERT_TRUE(link.exchange(kFullDiskBackup)) << link.error().toStdString();
  EXPECT_TRUE(link.reply().Busy) << "busy from the reply to the command";
  const bool done = QTest::qWaitFor(
      [&] {
        link.open();
        return link.exchange() && !link.reply().Busy;
      },
      30000);
  ASSERT_TRUE(done) << agent.readAll().toStdString();
  EXPECT_EQ(link.reply().CurrentName, "Docs");
  EXPECT_EQ(link.reply().FileCount, 1);
  const QStringList archives = QDir(root + "/dest").entryList({"*.KBU"}, QDir::Files);
  EXPECT_EQ(archives.size(), 1);

  // A second agent for the same data folder does not start.
  QString output;
  EXPECT_EQ(runAgent({}, &output), 1);
  EXPECT_TRUE(output.contains("an agent already runs")) << output.toStdString();

  agent.terminate();
  EXPECT_TRUE(agent.waitForFinished(5000)) << "SIGTERM ends it within 5 seconds";
  EXPECT_EQ(agent.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(agent.exitCode(), 0) << agent.readAll().toStdString();
}

}  // namespace
}  // namespace arkwell::agent
