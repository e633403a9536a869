// The agent doing its work on its own, in this process: a due schedule row
// runs its backups and powers off after the shutdown delay; a stop ends a
// running batch at its next block, or the delay, without powering off; the
// debug mode puts the agent's steps into its reports; an FTP upload that
// waits for its server ends at the stop too; the watched folders
// are backed up without any command, and once more at the stop.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include "agent/AgentService.h"
#include "agent/AgentTestFolders.h"
#include "core/JobTableLayouts.h"
#include "ftp/LocalFtpServer.h"

namespace arkwell::agent {
namespace {

// 2026-12-16 is a Wednesday; the row codes below are for 22:30 on it.
const QDateTime kRowMinute(QDate(2026, 12, 16), QTime(22, 30, 5));

class AgentServiceTest : public test::AgentTestFolders {
 protected:
  // Each test can name its own reports folder, since reportLines reads a folder only when it holds
  // exactly one report.
  AgentConfig config(const std::string& reports = "reports") {
    AgentConfig c;
    c.dataFolder = path("appdata/arkwellbackup/");
    c.data.settings.reportsCreate = true;
    c.data.settings.reportsSave = true;
    c.data.settings.reportsSaveDir = path(reports);
    c.data.ignoreList = core::IgnoreList(QStringList{});
    // 400 empty texts; only the headings and result words the reports here are checked for are
    // filled.
    c.texts = QStringList(400);
    c.texts[76] = "Full backup (all files)";
    c.texts[77] = "Incremental backup (changed files)";
    c.texts[82] = "Backup finished";
    c.texts[84] = "aborted by the user";
    return c;
  }
  void diskJob(AgentConfig& c) {
    c.data.diskJobs =
        core::Table({core::diskTableLayout().designTitles, {"Y", "Docs", path("src"), "*.*", "Y", path("dest"), "-"}});
  }
  // A file whose archiving takes far longer than any stop may: its blocks
  // are read and compressed, though it takes no room on the disk.
  void bigSourceFile() {
    QDir().mkpath(path("src"));
    QFile file(path("src/big.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 16 << 30 is 17,179,869,184 bytes (16 GiB), sparse like the file in the program test.
    ASSERT_TRUE(file.resize(qint64{16} << 30));
  }
  // True once the archive is being written (under its temporary name).
  bool archiving() const { return !QDir(path("dest")).entryList(QDir::Files).isEmpty(); }
  // The report lines the agent adds itself, all starting with "Agent: ".
  static QStringList agentLines(const QStringList& report) { return report.filter(QRegularExpression("^Agent: ")); }
  // Hands the agent the test's logger first, so even its first lines are caught.
  void start(AgentService& service, const AgentTimings& timings) {
    service.setLog(logger());
    QString error;
    ASSERT_TRUE(service.start(0, &error, timings)) << error.toStdString();
  }
  std::string log() const { return logged().join('\n').toStdString(); }
};

TEST_F(AgentServiceTest, ADueRowRunsItsBackupsThenPowersOffAfterTheDelay) {
  // The clock is pinned to the row's minute before the start, so the first tick of 20 ms finds the
  // row due.
  core::setFixedDateTime(kRowMinute);
  arkwell::test::writeFile(dir / "src/a.txt", "alpha");
  AgentConfig c = config();
  diskJob(c);
  c.data.settings.debugMode = true;
  // One second of delay keeps the test short while still passing through the delay's lines.
  c.data.settings.shutdownDelay = 1;
  c.scheduleCodes = {"1322:3010001"};  // Wednesday 22:30, full disk, power off
  AgentService service(std::move(c));
  start(service, {.scheduleTickMs = 20});
  ASSERT_TRUE(QTest::qWaitFor([&] { return poweredOff(); }, 30000)) << log();
  service.stop();

  // The archive takes its name from the pinned clock: 2026-12-16 22:30 gives 20261216-2230.
  EXPECT_TRUE(QFileInfo::exists(path("dest/20261216-2230.KBU")));
  const QStringList report = reportLines(path("reports"));
  // Exactly one result line starting "Backup finished, 1 ", here from the one file a.txt.
  EXPECT_EQ(report.filter(QRegularExpression("^Backup finished, 1 ")).size(), 1) << report.join('\n').toStdString();
  EXPECT_EQ(agentLines(report),
            QStringList({"Agent: schedule row 1 started (DF +SD)", "Agent: power-off in 1 s (shutdown delay)",
                         "Agent: shutdown delay over: power-off after this report"}));
  EXPECT_TRUE(logHas("schedule row 1 succeeded")) << log();
  EXPECT_TRUE(logHas("schedule row 1: powering off")) << log();
}

TEST_F(AgentServiceTest, AStopDuringTheShutdownDelayCancelsThePowerOff) {
  core::setFixedDateTime(kRowMinute);
  arkwell::test::writeFile(dir / "src/a.txt", "alpha");
  AgentConfig c = config();
  diskJob(c);
  c.data.settings.debugMode = true;
  // 600 s of delay leaves the stop time to land in the middle of it.
  c.data.settings.shutdownDelay = 600;
  c.scheduleCodes = {"1322:3010001"};
  AgentService service(std::move(c));
  start(service, {.scheduleTickMs = 20});
  // Waits for the delay to begin, so the stop below falls inside it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return logHas("Agent: power-off in 600 s"); }, 30000)) << log();
  service.stop();

  EXPECT_FALSE(poweredOff());
  EXPECT_EQ(agentLines(reportLines(path("reports"))),
            QStringList({"Agent: schedule row 1 started (DF +SD)", "Agent: power-off in 600 s (shutdown delay)",
                         "Agent: stop requested", "Agent: no power-off: the agent is stopping"}));
}

// A power-off command that hangs keeps the agent neither busy nor deaf:
// after its bounded wait it is killed and named (journal and report), and a
// stop during the wait ends it at once.
TEST_F(AgentServiceTest, AHangingPowerOffCommandIsBoundedNamedAndEndedByTheStop) {
  core::setFixedDateTime(kRowMinute);
  arkwell::test::writeFile(dir / "src/a.txt", "alpha");
  // The command marks its start with a file, then sleeps 300 s, far past any wait used here.
  const std::string hanging = "touch '" + (dir / "poweroff-started") + "'; exec sleep 300";
  arkwell::test::ScopedEnv command("ARKWELLBACKUP_POWEROFF_COMMAND", hanging);
  const QString named = "The power-off command \"" + QString::fromStdString(hanging) + "\"";
  {
    // The first agent waits 1 s for the command before stopping it.
    arkwell::test::ScopedEnv wait("ARKWELLBACKUP_POWEROFF_TIMEOUT", "1");
    AgentConfig c = config("bounded");
    diskJob(c);
    c.data.settings.shutdownDelay = 0;
    c.scheduleCodes = {"1322:3010001"};  // Wednesday 22:30, full disk, power off
    AgentService service(std::move(c));
    start(service, {.scheduleTickMs = 20});
    const QString said = "schedule row 1: " + named + " did not end within 1 s and was stopped";
    ASSERT_TRUE(QTest::qWaitFor([&] { return logHas(said); }, 30000)) << log();
    // A command is accepted again after the bounded wait, so the agent is free once the hanging
    // command ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.command(kIncrementalDiskBackup); }, 10000))
        << "the agent stays busy after the power-off";
    service.stop();
    const QStringList report = reportLines(path("bounded"));
    EXPECT_TRUE(report.contains(named + " did not end within 1 s and was stopped")) << report.join('\n').toStdString();
  }
  QFile::remove(path("poweroff-started"));
  core::setFixedDateTime(kRowMinute.addDays(7));  // the row started this week already
  // 600 s of wait: the stop, not the timeout, must end the command within the 10 s checked below.
  arkwell::test::ScopedEnv wait("ARKWELLBACKUP_POWEROFF_TIMEOUT", "600");
  AgentConfig c = config("stopped");
  diskJob(c);
  c.data.settings.shutdownDelay = 0;
  c.scheduleCodes = {"1322:3010001"};
  AgentService service(std::move(c));
  start(service, {.scheduleTickMs = 20});
  // The marker shows the command is running before the stop is asked.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path("poweroff-started")); }, 30000)) << log();
  QElapsedTimer clock;
  clock.start();
  service.stop();
  EXPECT_LT(clock.elapsed(), 10000) << "the stop waited for the power-off command";
  EXPECT_TRUE(logHas("schedule row 1: " + named + " was stopped: the run was asked to stop")) << log();
}

TEST_F(AgentServiceTest, AStopEndsARunningBatchAtItsNextBlockAndLeavesTheRestOut) {
  core::setFixedDateTime(kRowMinute);
  bigSourceFile();
  AgentConfig c = config();
  diskJob(c);
  c.data.settings.debugMode = true;
  c.data.settings.shutdownDelay = 1;
  // Full and incremental disk with power-off; the stop comes during the full run, so the
  // incremental one is never begun.
  c.scheduleCodes = {"1322:3011001"};  // full and incremental disk, power off
  AgentService service(std::move(c));
  start(service, {.scheduleTickMs = 20});
  // The stop comes once archiving of the 16 GiB file has begun.
  ASSERT_TRUE(QTest::qWaitFor([&] { return archiving(); }, 30000)) << log();
  service.stop();

  EXPECT_FALSE(poweredOff());
  EXPECT_EQ(QDir(path("dest")).entryList(QDir::Files), QStringList()) << "no archive, whole or in part";
  const QStringList report = reportLines(path("reports"));
  EXPECT_TRUE(report.contains("Backup finished, aborted by the user")) << report.join('\n').toStdString();
  EXPECT_TRUE(report.contains("Full backup (all files)"));
  // Only the full run's heading appears: the incremental run is left out.
  EXPECT_FALSE(report.contains("Incremental backup (changed files)")) << "the incremental run is left out";
  EXPECT_EQ(agentLines(report), QStringList({"Agent: schedule row 1 started (DF DI +SD)", "Agent: stop requested",
                                             "Agent: no power-off: the agent is stopping"}));
  EXPECT_TRUE(logHas("incremental disk backup, left out: the batch was stopped")) << log();
}

TEST_F(AgentServiceTest, DebugModePutsTheAgentsStepsIntoTheReportAndNothingWithout) {
  arkwell::test::writeFile(dir / "src/a.txt", "alpha");
  struct Case {
    bool debug;
    const char* reports;
    QStringList lines;
  };
  // With debug mode the agent's line goes into the report; without it, into the log only.
  for (const Case& k :
       {Case{true, "debug", {"Agent: command 1 (full disk backup) accepted"}}, Case{false, "plain", {}}}) {
    AgentConfig c = config(k.reports);
    diskJob(c);
    c.data.settings.debugMode = k.debug;
    AgentService service(std::move(c));
    start(service, {});
    ASSERT_TRUE(service.command(kFullDiskBackup));
    // The first report marks the end of the run, so the stop comes after the backup, not during
    // it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reportLines(path(k.reports)).isEmpty(); }, 30000)) << log();
    service.stop();
    const QStringList report = reportLines(path(k.reports));
    EXPECT_EQ(agentLines(report), k.lines) << "debug " << k.debug;
    EXPECT_EQ(report.filter(QRegularExpression("^Backup finished, 1 ")).size(), 1) << report.join('\n').toStdString();
  }
  // Two matches, one per case: the log gets the line whatever the debug mode.
  EXPECT_EQ(logged().filter("Agent: command 1 (full disk backup) accepted").size(), 2) << "logged either way";
}

TEST_F(AgentServiceTest, AStopEndsAnFtpUploadThatWaitsForTheServer) {
  QDir().mkpath(path("server/base"));
  // The "silent:STOR" rule leaves every STOR unanswered, so the upload waits until something ends
  // it.
  arkwell::test::LocalFtpServer server(path("server"), {"silent:STOR"});  // the upload is never answered
  ASSERT_GT(server.port(), 0);
  arkwell::test::writeFile(dir / "src/a.txt", "alpha");
  AgentConfig c = config();
  c.data.settings.debugMode = true;
  // The agent's first FTP server slot is pointed at the local test server.
  core::FtpServerSettings& s = c.data.settings.ftpServers[0];
  s.name = "local";
  s.host = "127.0.0.1";
  s.port = QString::number(server.port());
  s.userId = arkwell::test::LocalFtpServer::kUser;
  s.password = arkwell::test::LocalFtpServer::kPassword;
  s.baseDir = "base";
  s.passive = true;
  s.canBeUsed = true;
  c.data.ftpJobs = core::Table({core::ftpTableLayout().designTitles, {"Y", "Docs", path("src"), "*.*", "Y", "-"}});
  AgentService service(std::move(c));
  start(service, {});
  ASSERT_TRUE(service.command(kFullFtpBackup));
  // The stop is asked only once the upload command has reached the server.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.commands().filter(QRegularExpression("^STOR ")).size() > 0; }, 30000))
      << log() << server.commands().join('\n').toStdString();
  service.stop();

  const QStringList report = reportLines(path("reports"));
  EXPECT_TRUE(report.contains("Aborted")) << report.join('\n').toStdString();
  // Ended by the stop inside the transfer, not by the server's silence running out.
  EXPECT_EQ(report.filter("Upload attempt"), QStringList()) << report.join('\n').toStdString();
  // One STOR: after the stop the agent makes no second attempt.
  EXPECT_EQ(server.commands().filter(QRegularExpression("^STOR ")).size(), 1) << "no second attempt";
  EXPECT_EQ(agentLines(report), QStringList({"Agent: command 3 (full FTP backup) accepted", "Agent: stop requested"}));
}

// Adds a watched folder and a versions folder to the service fixture's configuration.
class AgentImmediateTest : public AgentServiceTest {
 protected:
  AgentConfig watching() {
    QDir().mkpath(path("watched"));
    QDir().mkpath(path("versions"));
    AgentConfig c = config();
    c.data.immediateJobs =
        core::Table({core::immediateTableLayout().designTitles, {"Y", "Docs", path("watched"), "Y"}});
    c.data.settings.immediateTargetDir = path("versions");
    // With the first test's immediateMinuteMs of 20, an interval of 2 passes in tens of
    // milliseconds; with real minutes it does not come before the stop.
    c.data.settings.immediateEvery = 2;
    return c;
  }
  QStringList versions() const { return QDir(path("versions")).entryList({"*.KBU"}, QDir::Files); }
};

TEST_F(AgentImmediateTest, AChangedFileInAWatchedFolderIsStoredWithoutACommand) {
  AgentService service(watching());
  start(service, {.immediateMinuteMs = 20});
  arkwell::test::writeFile(dir / "watched/a.txt", "alpha");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !versions().isEmpty(); }, 30000)) << log();
  service.stop();
  // The version's name ends with the folder and file name joined by underscores, the dot turned
  // into one too.
  EXPECT_TRUE(versions().front().endsWith("_watched_a_txt.KBU")) << versions().front().toStdString();
  EXPECT_TRUE(QFileInfo::exists(path("versions/filelist.lst")));
  EXPECT_TRUE(logHas("immediate backup: 1 watched folder(s)")) << log();
}

TEST_F(AgentImmediateTest, TheWaitingFilesAreStoredOnceMoreAtTheStop) {
  AgentService service(watching());
  // The waiting file can then only be stored by the stop.
  start(service, {});  // the timer's minutes are real ones: no run before the stop
  arkwell::test::writeFile(dir / "watched/b.txt", "beta");
  ASSERT_TRUE(QTest::qWaitFor([&] { return logHas("immediate backup: 1 file(s) waiting"); }, 30000)) << log();
  // Nothing is stored while the file waits, before the stop.
  EXPECT_TRUE(versions().isEmpty());
  service.stop();
  ASSERT_EQ(versions().size(), 1) << log();
  EXPECT_TRUE(versions().front().endsWith("_watched_b_txt.KBU"));
  EXPECT_TRUE(logHas("immediate backup at stop: 1 file(s) stored")) << log();
}

}  // namespace
}  // namespace arkwell::agent
