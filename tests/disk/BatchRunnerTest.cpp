/*
 * Drives schedule::BatchRunner over a scripted host with real disk and FTP runs. Timer1Timer takes
 * the run requests, a flag and a closing flag that it may set, and returns a BatchOutcome. The
 * tests replace pause, closeWindow, finished and powerOffFailed with recorders to see what happens
 * and in what order. SetUp fixes the clock and removes the power-off marker, and TearDown releases
 * the clock, so each test sees only its own power-off.
 */
#include <gtest/gtest.h>

#include "core/Clock.h"
#include "core/JobTableLayouts.h"
#include "disk/ScriptedHost.h"
#include "schedule/BatchRunner.h"
#include "support/Sandbox.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace arkwell::schedule {
namespace {

// The members are built in declaration order, and the runs and the runner hold references to the
// members before them, so that order must stay.
class BatchRunnerTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::ScriptedHost host;
  core::ProgramData data;
  archive::TBackupFile engine;
  disk::RunControl control;
  disk::DiskBackupRun disk{host, data, engine, control};
  ftp::FtpClient client;
  ftp::FtpBackupRun ftpRun{host, data, engine, client};
  BatchRunner runner{host, disk, ftpRun};

  void SetUp() override {
    test::writeFile(dir / "src/a.txt", "a");
    core::setFixedDateTime(QDateTime(QDate(2026, 3, 5), QTime(22, 30)));
    std::remove(test::powerOffMarker().c_str());
  }
  // An empty QDateTime releases the fixed clock, so later tests see real time again.
  void TearDown() override { core::setFixedDateTime({}); }
  // A job row backing up src/ into `destination`.
  QStringList job(const char* name, const QString& destination) const {
    // Seven cells, matching the seven-column disk layout, with the mask "*.*" and the source
    // folder prepared in SetUp.
    return {"Y", name, QString::fromStdString(dir / "src"), "*.*", "Y", destination, "-"};
  }
};

// Two disk requests share one batch. There is one finished report that holds each of
// host.textTable[76] and [77] once and two Totals lines, and four pauses of 1000 ms are recorded.
// A second batch with ShutdownAfterRun sets closing, calls closeWindow once and powers off through
// the recorder.
TEST_F(BatchRunnerTest, RunsTheRequestsInOneReportThenClosesAndPowersOff) {
  data.diskJobs =
      core::Table({core::diskTableLayout().designTitles, job("Docs", QString::fromStdString(dir / "dest"))});
  QList<int> pauses;
  runner.pause = [&](int ms) { pauses << ms; };
  int closes = 0;
  runner.closeWindow = [&] { ++closes; };

  core::RunRequests requests;
  requests.RunFullDisk = true;
  requests.RunIncrDisk = true;
  bool closing = false;
  runner.Timer1Timer(requests, false, closing);
  ASSERT_EQ(host.finishedReports.size(), 1u) << "one report for the whole batch";
  const QStringList lines = host.lastReport();
  EXPECT_EQ(lines.count(host.textTable[76]), 1);
  EXPECT_EQ(lines.count(host.textTable[77]), 1);
  EXPECT_EQ(lines.count("Totals:"), 2);
  EXPECT_EQ(pauses, QList<int>({1000, 1000, 1000, 1000}));
  EXPECT_FALSE(closing) << "a scheduled batch without power-off keeps the window";
  EXPECT_EQ(closes, 0);

  requests = {};
  requests.RunIncrDisk = true;
  requests.ShutdownAfterRun = true;
  runner.Timer1Timer(requests, true, closing);
  EXPECT_TRUE(closing);
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(test::fileExists(test::powerOffMarker())) << "the recorder stands in for powering off";
}

// A command-line batch's exit code and its line on standard error come from
// this: every failed job, an FTP request that cannot be met, a report that
// could not be saved; and it is known before the machine powers off.
TEST_F(BatchRunnerTest, TellsWhatFailedBeforeItPowersOff) {
  // Docs targets /proc, which cannot hold the backup, while Mail goes to the prepared folder. The
  // FTP request has no FTP jobs at all. That gives two failures, and the succeeded job is left out
  // of the summary.
  data.diskJobs = core::Table(
      {core::diskTableLayout().designTitles, job("Docs", "/proc"), job("Mail", QString::fromStdString(dir / "dest"))});
  runner.pause = [](int) {};
  std::vector<BatchOutcome> told;
  bool poweredOffFirst = false;
  // Recording whether the marker already exists shows that the outcome is told before the
  // power-off.
  runner.finished = [&](const BatchOutcome& outcome) {
    told.push_back(outcome);
    poweredOffFirst = test::fileExists(test::powerOffMarker());
  };
  host.reportEnd.savedPath = "/reports/BackupReport_2026_03_05__22_30.rep";

  core::RunRequests requests;
  requests.RunFullDisk = true;
  requests.RunFullFtp = true;
  requests.ShutdownAfterRun = true;
  bool closing = false;
  const BatchOutcome outcome = runner.Timer1Timer(requests, true, closing);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_FALSE(poweredOffFirst);
  EXPECT_TRUE(test::fileExists(test::powerOffMarker())) << "a failed run still powers off when asked";
  EXPECT_FALSE(outcome.succeeded());
  ASSERT_EQ(outcome.failures.size(), 2) << outcome.summary().toStdString();
  EXPECT_TRUE(outcome.failures[0].startsWith("full disk backup, Docs: ")) << outcome.failures[0].toStdString();
  EXPECT_EQ(outcome.failures[1], "full FTP backup, Error: No backups defined");
  EXPECT_TRUE(outcome.summary().endsWith("; report: /reports/BackupReport_2026_03_05__22_30.rep"));
  EXPECT_FALSE(outcome.summary().contains("Mail")) << "the job that succeeded is not named";

  // Everything backed up, but the report asked for could not be saved.
  data.diskJobs.removeRow(1);
  // No job fails here, but the report gives no saved path and gives an error instead. The outcome
  // still fails, and its summary carries that error.
  host.reportEnd = {QString(), "The report could not be saved: Cannot create file \"/reports/x.rep\"."};
  requests = {};
  requests.RunIncrDisk = true;
  const BatchOutcome unsaved = runner.Timer1Timer(requests, true, closing);
  EXPECT_TRUE(unsaved.failures.isEmpty());
  EXPECT_FALSE(unsaved.succeeded());
  EXPECT_TRUE(unsaved.summary().contains("/reports/x.rep"));

  // Once reportEnd is cleared, the same request succeeds, so the report error was the only cause
  // of the failure above.
  host.reportEnd = {};
  EXPECT_TRUE(runner.Timer1Timer(requests, true, closing).succeeded());
}

// An FTP step that finds an FTP run busy ends the batch, yet the report is
// finished and a command-line start closes, failed, without powering off.
TEST_F(BatchRunnerTest, AnFtpRunAlreadyBusyEndsTheBatchButNotTheReport) {
  // Both FTP requests meet the busy run, yet only one failure is named, so the batch stops at the
  // first one. The report is still finished once, and the window closes, but there is no power-off
  // despite ShutdownAfterRun.
  runner.pause = [](int) {};
  int closes = 0;
  runner.closeWindow = [&] { ++closes; };
  host.busy[core::RunKind::FtpRun] = true;
  core::RunRequests requests;
  requests.RunFullFtp = true;
  requests.RunIncrFtp = true;
  requests.ShutdownAfterRun = true;
  bool closing = false;
  const BatchOutcome outcome = runner.Timer1Timer(requests, true, closing);
  EXPECT_EQ(outcome.failures, QStringList{"an FTP backup was already running"});
  EXPECT_EQ(outcome.exitCode(), 1);
  EXPECT_EQ(host.finishedReports.size(), 1u);
  EXPECT_TRUE(closing);
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(test::fileExists(test::powerOffMarker()));
}

// A power-off command that fails comes after the outcome was told: it is
// told on its own, fails the batch and is added to the saved report.
TEST_F(BatchRunnerTest, APowerOffThatFailsIsToldAddedToTheReportAndFailsTheBatch) {
  data.diskJobs =
      core::Table({core::diskTableLayout().designTitles, job("Docs", QString::fromStdString(dir / "dest"))});
  runner.pause = [](int) {};
  test::writeFile(dir / "report.rep", "Backup finished\r\n");
  host.reportEnd.savedPath = QString::fromStdString(dir / "report.rep");
  // The power-off command is replaced by a command line that writes to standard error and exits
  // with 1. The expected error quotes the command, its exit code and that output.
  test::ScopedEnv command("ARKWELLBACKUP_POWEROFF_COMMAND", "echo 'Interactive authentication required.' >&2; exit 1");
  QStringList told;
  runner.finished = [&](const BatchOutcome& outcome) { told << "finished " + QString::number(outcome.exitCode()); };
  runner.powerOffFailed = [&](const QString& error) { told << error; };
  core::RunRequests requests;
  requests.RunFullDisk = true;
  requests.ShutdownAfterRun = true;
  bool closing = false;
  const BatchOutcome outcome = runner.Timer1Timer(requests, false, closing);
  const QString error =
      "The power-off command \"echo 'Interactive authentication required.' >&2; exit 1\" failed (exit code 1): "
      "Interactive authentication required.";
  // finished reports exit code 0 first, because the backup itself succeeded. powerOffFailed then
  // gets the error, and the returned outcome carries it with exit code 1. The saved report gains
  // the error as one more CRLF-ended line.
  EXPECT_EQ(told, QStringList({"finished 0", error}));
  EXPECT_EQ(outcome.powerOffError, error);
  EXPECT_EQ(outcome.exitCode(), 1);
  EXPECT_TRUE(closing);
  EXPECT_EQ(test::readFile(dir / "report.rep"), "Backup finished\r\n" + error.toStdString() + "\r\n");
}

}  // namespace
}  // namespace arkwell::schedule
