// The agent program as a real child process on a temporary data folder:
// registering and removing it, a disk backup asked over the status link
// whose archive appears, then SIGTERM; and SIGTERM in the middle of a big
// archive, which ends the run at its next block with its report saved.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include "agent/AgentLink.h"
#include "agent/QStringPrinter.h"
#include "agent/RegistryServiceManager.h"
#include "core/JobTableLayouts.h"
#include "core/Paths.h"
#include "core/SettingsStore.h"
#include "core/TableFile.h"
#include "support/FreePort.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace arkwell::agent {
namespace {

class AgentProgram : public ::testing::Test {
 protected:
  // The agent program reads these variables, so every child it starts uses the temporary folders,
  // a power-off that only touches a file, and the port chosen below.
  test::TempDir dir;  // first: the members below are made from it
  QString root = QString::fromStdString(dir.path());
  test::ScopedEnv appData{"ARKWELLBACKUP_APPDATA", dir / "appdata"};
  test::ScopedEnv config{"XDG_CONFIG_HOME", dir / "config"};
  test::ScopedEnv sysDir{"ARKWELLBACKUP_SYSDIR", dir / "sys"};
  test::ScopedEnv powerOff{"ARKWELLBACKUP_POWEROFF_COMMAND", "touch " + (dir / "poweroff-called")};
  test::ScopedEnv services{"ARKWELLBACKUP_SERVICES", "registry"};
  // Declared before agentPort, which is built from it; members initialise in declaration order, so
  // moving this line below would hand agentPort an unset port.
  quint16 port = test::freeLoopbackPort();
  test::ScopedEnv agentPort{"ARKWELLBACKUP_AGENT_PORT", std::to_string(port)};

  // Runs the agent program once, waits up to 20 s for it to end, and returns its exit code; with
  // merged channels, what it prints on stdout and stderr both land in output.
  int runAgent(const QStringList& arguments, QString* output = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(ARKWELL_AGENT_PROGRAM), arguments);
    // A child still running after 20 s only fails this expectation; the exit code returned is then
    // not that of a finished run.
    EXPECT_TRUE(p.waitForFinished(20000));
    if (output) *output = QString::fromUtf8(p.readAll());
    return p.exitCode();
  }

  // The disk job "Docs" (src to dest) in the configuration, the agent
  // started, and a full disk backup asked of it over the link.
  void startAgentWithDiskBackup(QProcess& agent, AgentLink& link, core::ProgramData programData,
                                const QStringList& texts = {}) {
    // A header row from the layout's design titles plus one data row, the job "Docs" with source
    // root/src and target root/dest, in the layout's column order.
    programData.diskJobs = core::Table(
        {core::diskTableLayout().designTitles, {"Y", "Docs", root + "/src", "*.*", "Y", root + "/dest", "-"}});
    programData.ignoreList = core::IgnoreList(QStringList{});
    // The configuration goes under root/appdata, the same folder ARKWELLBACKUP_APPDATA names, so
    // the child started next finds this job.
    core::WriteAgentConfig(core::makePathRecord("/opt/arkwellbackup", root + "/appdata", "/nowhere"), programData,
                           texts);
    agent.setProcessChannelMode(QProcess::MergedChannels);
    // No arguments: the child runs as the agent itself, not as one of the switches the other tests
    // pass.
    agent.start(QStringLiteral(ARKWELL_AGENT_PROGRAM), {});
    ASSERT_TRUE(agent.waitForStarted(10000));
    // Retried for up to 10 s because the agent only accepts the link once it is listening; on
    // failure its merged output is shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.open(); }, 10000)) << agent.readAll().toStdString();
    ASSERT_TRUE(link.exchange(kFullDiskBackup)) << link.error().toStdString();
  }
};

TEST_F(AgentProgram, InstallsAndUninstallsItselfWithTheRegistry) {
  // The first test runs with ARKWELLBACKUP_SERVICES set to "registry", so install writes both
  // files checked below.
  EXPECT_EQ(runAgent({"/install", "/silent"}), 0);
  EXPECT_TRUE(QFile::exists(RegistryServiceManager::registrationFile()));
  EXPECT_TRUE(QFile::exists(RegistryServiceManager::autostartFile()));
  // What the login's autostart entry runs: the registered agent starts and answers.
  QDir().mkpath(root + "/appdata/arkwellbackup");
  // An empty configuration, enough for the started agent to run and answer the link.
  core::WriteAgentConfig(core::makePathRecord("/opt/arkwellbackup", root + "/appdata", "/nowhere"), {}, {});
  QString started;
  EXPECT_EQ(runAgent({"/start"}, &started), 0) << started.toStdString();
  AgentLink link(port);
  // open and exchange are retried together until the fresh agent is up and replies, for at most 10
  // s.
  EXPECT_TRUE(QTest::qWaitFor([&] { return link.open() && link.exchange(); }, 10000));
  EXPECT_EQ(RegistryServiceManager().QueryState(), kStateRunning);
  EXPECT_EQ(runAgent({"/uninstall", "/silent"}), 0);
  EXPECT_FALSE(QFile::exists(RegistryServiceManager::registrationFile()));
  EXPECT_FALSE(QFile::exists(RegistryServiceManager::autostartFile()));
  // The link opened while the agent ran no longer gets a reply.
  EXPECT_FALSE(link.exchange()) << "uninstall stopped the agent";
  QString output;
  // Exit code 2 marks switches the program does not know; the message names the bad one.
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
  QProcess agent;
  AgentLink link(port);
  startAgentWithDiskBackup(agent, link, {});
  if (HasFatalFailure()) return;
  // Checked on the reply to the command itself, before any poll, so the backup was already under
  // way when the command was answered.
  EXPECT_TRUE(link.reply().Busy) << "busy from the reply to the command";
  const bool done = QTest::qWaitFor(
      [&] {
        // open is called on every poll, with its result ignored, before the exchange decides
        // whether this poll counts.
        link.open();
        return link.exchange() && !link.reply().Busy;
      },
      30000);
  ASSERT_TRUE(done) << agent.readAll().toStdString();
  // One source file, a.txt, so the finished job reports a count of 1.
  EXPECT_EQ(link.reply().CurrentName, "Docs");
  EXPECT_EQ(link.reply().FileCount, 1);
  // Only finished archives carry the .KBU suffix; exactly one shows one run of one job.
  const QStringList archives = QDir(root + "/dest").entryList({"*.KBU"}, QDir::Files);
  EXPECT_EQ(archives.size(), 1);

  // A second agent for the same data folder does not start.
  QString output;
  // Exit code 1 with its message: a second agent on the same data folder stops at once, while the
  // first keeps running.
  EXPECT_EQ(runAgent({}, &output), 1);
  EXPECT_TRUE(output.contains("an agent already runs")) << output.toStdString();

  // QProcess::terminate sends SIGTERM on Unix; a clean end gives a normal exit with code 0.
  agent.terminate();
  EXPECT_TRUE(agent.waitForFinished(5000)) << "SIGTERM ends it within 5 seconds";
  EXPECT_EQ(agent.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(agent.exitCode(), 0) << agent.readAll().toStdString();
}

TEST_F(AgentProgram, SigtermInTheMiddleOfAnArchiveEndsTheRunAndSavesItsReport) {
  // Declared after the fixture's services variable and destroyed before it, so only this test runs
  // with "none".
  test::ScopedEnv noServices{"ARKWELLBACKUP_SERVICES", "none"};
  QDir().mkpath(root + "/appdata/arkwellbackup");
  QDir().mkpath(root + "/src");
  QFile big(root + "/src/big.bin");
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  // Sparse: its blocks are read and compressed, yet it takes no room.
  ASSERT_TRUE(big.resize(qint64{32} << 30));
  big.close();
  core::ProgramData programData;
  // Debug mode is what lets the agent's own lines, such as "Agent: stop requested", into the
  // report.
  programData.settings.debugMode = true;
  programData.settings.reportsCreate = true;
  programData.settings.reportsSave = true;
  programData.settings.reportsSaveDir = root + "/reports";
  // 400 empty texts; the two filled here make up the report line checked below, "Backup finished,
  // aborted by the user".
  QStringList texts(400);
  texts[82] = "Backup finished";
  texts[84] = "aborted by the user";
  QProcess agent;
  AgentLink link(port);
  startAgentWithDiskBackup(agent, link, programData, texts);
  if (HasFatalFailure()) return;
  // The archive is being written under its temporary name.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !QDir(root + "/dest").entryList(QDir::Files).isEmpty(); }, 30000))
      << agent.readAll().toStdString();

  agent.terminate();
  EXPECT_TRUE(agent.waitForFinished(5000)) << "SIGTERM ends it within 5 seconds";
  // A hung agent is killed so it cannot outlive the test; the expectations below then still fail,
  // since a killed process has no normal exit.
  if (agent.state() != QProcess::NotRunning) {
    agent.kill();
    agent.waitForFinished(5000);
  }
  const QString output = QString::fromUtf8(agent.readAll());
  EXPECT_EQ(agent.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(agent.exitCode(), 0) << output.toStdString();
  // Empty means the temporary archive was removed as well as no finished one left.
  EXPECT_EQ(QDir(root + "/dest").entryList(QDir::Files), QStringList()) << "no archive, whole or in part";
  const QStringList reports = QDir(root + "/reports").entryList({"BackupReport_*.rep"}, QDir::Files);
  ASSERT_EQ(reports.size(), 1) << output.toStdString();
  QFile report(root + "/reports/" + reports.front());
  ASSERT_TRUE(report.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(report.readAll());
  // The report uses CRLF line ends, so each line is matched with its \r\n on both sides.
  EXPECT_TRUE(text.contains("\r\nBackup finished, aborted by the user\r\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("\r\nAgent: stop requested\r\n")) << text.toStdString();
  EXPECT_TRUE(output.contains("ArkwellBackupService: signal 15: stopping")) << output.toStdString();
}

// The registry's stop of an agent whose immediate backup has 1,000 files
// waiting: the agent stores them all before it ends, and the stop waits for
// that instead of killing it.
TEST_F(AgentProgram, TheStopWaitsUntilAThousandWaitingFilesAreStored) {
  const QString watched = root + "/watched";
  const QString versions = root + "/versions";
  QDir().mkpath(watched);
  QDir().mkpath(versions);
  QDir().mkpath(root + "/appdata/arkwellbackup");
  core::ProgramData programData;
  programData.ignoreList = core::IgnoreList(QStringList{});
  programData.immediateJobs = core::Table({core::immediateTableLayout().designTitles, {"Y", "Docs", watched, "Y"}});
  programData.settings.immediateTargetDir = versions;
  programData.settings.immediateEvery = 600;  // no run of its own before the stop
  core::WriteAgentConfig(core::makePathRecord("/opt/arkwellbackup", root + "/appdata", "/nowhere"), programData, {});
  RegistryServiceManager services;
  // Installs and starts the agent through the registry back end, as a login would run it.
  services.install(QStringLiteral(ARKWELL_AGENT_PROGRAM), {});
  services.start();
  // Stops the agent when the test leaves by any path, including a failed ASSERT; exceptions are
  // swallowed because it runs in a destructor.
  struct Cleanup {
    RegistryServiceManager& services;
    ~Cleanup() {
      try {
        services.stop();
      } catch (...) {
      }
    }
  } cleanup{services};
  AgentLink link(port);
  ASSERT_TRUE(QTest::qWaitFor([&] { return link.open() && link.exchange(); }, 10000));
  // Reads the agent's log file afresh on each call; an empty string when the file cannot be opened
  // yet.
  const auto logText = [] {
    QFile log(RegistryServiceManager::logFile());
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
  };
  // Files are only written once the agent watches the folder; otherwise their changes could go
  // unseen.
  ASSERT_TRUE(QTest::qWaitFor([&] { return logText().contains("1 watched folder(s)"); }, 10000))
      << logText().toStdString();
  constexpr int kFiles = 1000;
  for (int i = 0; i < kFiles; ++i) {
    // Names padded to four digits, file0000.txt to file0999.txt, so all 1000 names differ.
    QFile file(watched + QStringLiteral("/file%1.txt").arg(i, 4, 10, QLatin1Char('0')));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The number written 50 times: file 7 holds 50 bytes, file 123 holds 150.
    file.write(QByteArray::number(i).repeated(50));
  }
  // All 1000 must be waiting before the stop, so it is the stop that stores them, not a run of the
  // agent's own.
  ASSERT_TRUE(QTest::qWaitFor([&] { return logText().contains("1000 file(s) waiting"); }, 30000))
      << logText().right(2000).toStdString();

  QElapsedTimer clock;
  clock.start();
  // Timed so the printout shows how long the stop waited for the 1000 files to be stored.
  services.stop();
  const qint64 took = clock.elapsed();
  // A missing file list gives an empty table, so the count check below fails with 0 instead of
  // ending the test.
  const core::Table list = core::loadTableFile(versions + "/filelist.lst").value_or(core::Table());
  EXPECT_EQ(list.dataRowCount(), kFiles) << "stopped after " << took << " ms; " << logText().right(2000).toStdString();
  EXPECT_TRUE(logText().contains("immediate backup at stop: 1000 file(s) stored"))
      << logText().right(2000).toStdString();
  std::printf("the stop of an agent with %d files waiting took %lld ms\n", kFiles, static_cast<long long>(took));
}

}  // namespace
}  // namespace arkwell::agent
