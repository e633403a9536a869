// The agent program killed (SIGKILL) in the middle of an immediate run of
// many queued files: started again, it lists every version archive the
// killed run wrote and stores every file that still waited.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTest>

#include "agent/AgentLink.h"
#include "core/JobTableLayouts.h"
#include "core/Paths.h"
#include "core/SettingsStore.h"
#include "core/TableFile.h"
#include "support/FreePort.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace arkwell::immediate {
namespace {

constexpr int kFiles = 1500;

class KilledRun : public ::testing::Test {
 protected:
  void TearDown() override {
    if (agent.state() != QProcess::NotRunning) {
      agent.kill();
      agent.waitForFinished(5000);
    }
  }
  void startAgent() {
    output.clear();
    agent.setProcessChannelMode(QProcess::MergedChannels);
    agent.start(QStringLiteral(ARKWELL_AGENT_PROGRAM), {});
    ASSERT_TRUE(agent.waitForStarted(10000));
    agent::AgentLink link(port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.open(); }, 10000)) << readOutput().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return readOutput().contains("watched folder(s)"); }, 10000))
        << output.toStdString();
  }
  QString readOutput() {
    output += QString::fromUtf8(agent.readAll());
    return output;
  }
  // Asks for a run now and waits until the agent is idle again.
  void runNow() {
    agent::AgentLink link(port);
    ASSERT_TRUE(link.open()) << link.error().toStdString();
    ASSERT_TRUE(link.exchange(agent::kImmediateBackupNow)) << link.error().toStdString();
  }
  int queuedInFile() const {
    try {
      return core::loadTableFile(data + "/AgentIBFiles.csv").value_or(core::Table()).dataRowCount();
    } catch (const std::exception&) {
      return -1;
    }
  }
  core::Table versionList() const { return core::loadTableFile(versions + "/filelist.lst").value_or(core::Table()); }
  QStringList archives() const { return QDir(versions).entryList({"*.KBU"}, QDir::Files, QDir::Name); }

  test::TempDir dir;
  QString root = QString::fromStdString(dir.path());
  QString data = root + "/appdata/arkwellbackup";
  QString watched = root + "/watched";
  QString versions = root + "/versions";
  test::ScopedEnv appData{"ARKWELLBACKUP_APPDATA", dir / "appdata"};
  test::ScopedEnv config{"XDG_CONFIG_HOME", dir / "config"};
  test::ScopedEnv sysDir{"ARKWELLBACKUP_SYSDIR", dir / "sys"};
  test::ScopedEnv powerOff{"ARKWELLBACKUP_POWEROFF_COMMAND", "touch " + (dir / "poweroff-called")};
  test::ScopedEnv services{"ARKWELLBACKUP_SERVICES", "none"};
  quint16 port = test::freeLoopbackPort();
  test::ScopedEnv agentPort{"ARKWELLBACKUP_AGENT_PORT", std::to_string(port)};
  QProcess agent;
  QString output;
};

TEST_F(KilledRun, AStartAfterAKillListsEveryArchiveAndStoresWhatWaited) {
  QDir().mkpath(data);
  QDir().mkpath(watched);
  QDir().mkpath(versions);
  core::ProgramData programData;
  programData.immediateJobs = core::Table({core::immediateTableLayout().designTitles, {"Y", "Docs", watched, "Y"}});
  programData.settings.immediateTargetDir = versions;
  programData.settings.immediateEvery = 1000;  // no run but the one asked for
  programData.ignoreList = core::IgnoreList(QStringList{});
  core::WriteAgentConfig(core::makePathRecord("/opt/arkwellbackup", root + "/appdata", "/nowhere"), programData, {});
  startAgent();
  if (HasFatalFailure()) return;

  QStringList paths;
  for (int i = 0; i < kFiles; ++i) {
    const QString path = watched + QStringLiteral("/d%1/f%2.txt").arg(i / 100).arg(i);
    test::writeFile(path.toStdString(), std::string(512, char('a' + i % 26)));
    paths << path;
  }
  // The queue is on disk a moment after the changes.
  ASSERT_TRUE(QTest::qWaitFor([&] { return queuedInFile() == kFiles; }, 30000)) << queuedInFile() << "\n"
                                                                                << readOutput().toStdString();

  runNow();
  if (HasFatalFailure()) return;
  // Killed after the run saved its list once, with archives written since,
  // however fast the machine: the run saves its list when two seconds have
  // passed, so it is held (SIGSTOP) across them once it has begun.
  const qint64 pid = agent.processId();
  ASSERT_TRUE(QTest::qWaitFor([&] { return archives().size() >= 20; }, 60000)) << readOutput().toStdString();
  ::kill(static_cast<pid_t>(pid), SIGSTOP);
  QTest::qWait(2100);  // the list's save interval, while the run is held
  ::kill(static_cast<pid_t>(pid), SIGCONT);
  int listedAtKill = 0;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (listedAtKill = versionList().dataRowCount()) > 0; }, 30000))
      << readOutput().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return archives().size() >= listedAtKill + 50; }, 30000))
      << readOutput().toStdString();
  agent.kill();
  ASSERT_TRUE(agent.waitForFinished(5000));
  ASSERT_LT(archives().size(), kFiles) << "the run was over before the kill";
  listedAtKill = versionList().dataRowCount();
  // A kill between the list's save and the queue's may leave listed rows queued
  // (stored once more), never an unlisted one missing.
  EXPECT_GE(queuedInFile(), kFiles - listedAtKill) << "a row leaves the saved queue only once its version is listed";
  EXPECT_LE(queuedInFile(), kFiles);

  startAgent();
  if (HasFatalFailure()) return;
  // Listed at the start, before any run.
  QSet<QString> listed;
  const core::Table atStart = versionList();
  for (int r = 1; r < atStart.rowCount(); ++r) listed.insert(atStart.cell(r, 2));
  EXPECT_EQ(listed.size(), archives().size()) << "every archive of the killed run is listed";

  runNow();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(QTest::qWaitFor([&] { return readOutput().contains("immediate backup now: "); }, 60000))
      << output.toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return queuedInFile() == 0; }, 10000)) << output.toStdString();

  const core::Table list = versionList();
  QStringList listedArchives;
  QSet<QString> storedPaths;
  for (int r = 1; r < list.rowCount(); ++r) {
    listedArchives << list.cell(r, 2);
    storedPaths.insert(list.cell(r, 0));
  }
  listedArchives.sort();
  EXPECT_EQ(listedArchives, archives()) << "no archive that no list names";
  for (const QString& path : paths) EXPECT_TRUE(storedPaths.contains(path)) << path.toStdString();

  agent.terminate();
  EXPECT_TRUE(agent.waitForFinished(30000));
}

}  // namespace
}  // namespace arkwell::immediate
