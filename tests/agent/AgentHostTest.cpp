// The agent's headless host: what the runs show lands in the status board,
// questions get the answer that changes nothing, and a real disk run goes
// through it with its report saved.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "agent/AgentHost.h"
#include "archive/BackupFile.h"
#include "core/Clock.h"
#include "core/JobTableLayouts.h"
#include "disk/DiskBackupRun.h"
#include "support/TempDir.h"

namespace arkwell::agent {
namespace {

using core::DetailField;
using core::RunKind;

// The clock is fixed at 12:00 on 2026-12-13 so start times and archive names are predictable. host
// is declared after the members it takes, because they must already exist when it is constructed.
class AgentHostTest : public ::testing::Test {
 protected:
  void SetUp() override { core::setFixedDateTime(QDateTime(QDate(2026, 12, 13), QTime(12, 0))); }
  void TearDown() override { core::setFixedDateTime({}); }

  StatusBoard board;
  core::ProgramData data;
  text::TextTable texts;
  AgentHost host{board, data, texts};
  QStringList logged;
};

TEST_F(AgentHostTest, WhatARunShowsIsPublishedForTheStatusLink) {
  // Stale values left in the record show that starting a run clears them.
  board.update([](AgentStatusRecord& r) {
    r.FileCount = 99;
    r.CurrentName = "old run";
  });
  host.setRunBusy(RunKind::DiskRun, true);
  AgentStatusRecord r = board.snapshot();
  EXPECT_TRUE(r.Busy && r.DiskRunning && !r.FtpRunning && !r.ImmediateRunning);
  // The fixed noon as a day count, whose fraction .5 is 12:00.
  EXPECT_DOUBLE_EQ(r.StartTime, 46369.5);
  EXPECT_EQ(r.FileCount, 0) << "a new run starts its counts again";
  EXPECT_EQ(r.CurrentName, "");

  host.setDetail(DetailField::CurrentBackup, "Docs");
  // "2/3" is split into JobsDone 2 and JobCount 3.
  host.setDetail(DetailField::JobsDone, "2/3");
  host.setDetail(DetailField::TotalFiles, "120");
  // The "56 kB" text is not parsed; only setStoredBytes sets ByteCount.
  host.setDetail(DetailField::TotalBytes, "56 kB");
  host.setDetail(DetailField::Status, "ignored");
  r = board.snapshot();
  EXPECT_EQ(r.CurrentName, "Docs");
  EXPECT_EQ(r.JobsDone, 2);
  EXPECT_EQ(r.JobCount, 3);
  EXPECT_EQ(r.FileCount, 120);
  EXPECT_EQ(r.ByteCount, 0) << "the rounded total shown is no byte count";
  host.setStoredBytes(57345);
  EXPECT_EQ(board.snapshot().ByteCount, 57345);

  // Ending the run clears the busy flags but keeps the counts.
  host.setRunBusy(RunKind::DiskRun, false);
  r = board.snapshot();
  EXPECT_FALSE(r.Busy || r.DiskRunning);
  EXPECT_EQ(r.FileCount, 120) << "the last run's counts stay to be read";
}

TEST_F(AgentHostTest, AJobStaysBusyBetweenItsRunsAndWhileItsReportIsMailed) {
  // An active job keeps Busy true between its runs, after DiskRunning has already dropped.
  host.setJobActive(true);
  host.setRunBusy(RunKind::DiskRun, true);
  host.setRunBusy(RunKind::DiskRun, false);
  EXPECT_TRUE(board.snapshot().Busy) << "a command now would be refused: the reply must say so";
  EXPECT_FALSE(board.snapshot().DiskRunning);
  host.setJobActive(false);
  EXPECT_FALSE(board.snapshot().Busy);
}

TEST_F(AgentHostTest, QuestionsGetTheAnswerThatChangesNothing) {
  host.log = [this](const QString& line) { logged << line; };
  // Each answer is the one that leaves things as they are: No, Cancel, Ignore, or OK when it is
  // the only button.
  EXPECT_EQ(host.ask(core::DialogIcon::Question, "Replace?", core::kButtonYes | core::kButtonNo), core::kButtonNo);
  EXPECT_EQ(host.ask(core::DialogIcon::Question, "Go on?", core::kButtonOk | core::kButtonCancel), core::kButtonCancel);
  EXPECT_EQ(
      host.ask(core::DialogIcon::Warning, "Insert disk", core::kButtonAbort | core::kButtonRetry | core::kButtonIgnore),
      core::kButtonIgnore);
  EXPECT_EQ(host.ask(core::DialogIcon::Information, "Done", core::kButtonOk), core::kButtonOk);
  host.showMessage(core::DialogIcon::Error, "Cannot create /x");
  // Each of the four questions and the one message add a single log line.
  ASSERT_EQ(logged.size(), 5);
  EXPECT_TRUE(logged[0].endsWith("Replace?"));
  EXPECT_EQ(logged[4], "Cannot create /x");
  EXPECT_TRUE(host.commandLineMode());
}

TEST_F(AgentHostTest, ADiskRunGoesThroughWithItsReportSaved) {
  test::TempDir dir;
  test::writeFile(dir / "src/a.txt", "alpha");
  const QString reports = QString::fromStdString(dir / "reports");
  QDir().mkpath(reports);
  data.settings.reportsCreate = true;
  data.settings.reportsSave = true;
  data.settings.reportsSaveDir = reports;
  data.ignoreList = core::IgnoreList(QStringList{});
  // The table starts with only its title row, and then gets one active job copying src to dest.
  data.diskJobs = core::Table({core::diskTableLayout().designTitles});
  data.diskJobs.appendRow(
      {"Y", "Docs", QString::fromStdString(dir / "src"), "*.*", "Y", QString::fromStdString(dir / "dest"), "-"});
  host.log = [this](const QString& line) { logged << line; };
  archive::TBackupFile engine;
  disk::RunControl control;
  disk::DiskBackupRun run(host, data, engine, control);
  run.runWithReport(true);

  // The archive's name comes from the fixed clock, 12:00 on 2026-12-13.
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(dir / "dest/20261213-1200.KBU")));
  // On failure, the log is printed to show why no report was saved.
  EXPECT_EQ(QDir(reports).entryList(QDir::Files).size(), 1) << logged.join('\n').toStdString();
  const AgentStatusRecord r = board.snapshot();
  EXPECT_FALSE(r.Busy);
  EXPECT_EQ(r.CurrentName, "Docs");
  EXPECT_EQ(r.JobsDone, 1);
  EXPECT_EQ(r.FileCount, 1);
}

// The record's byte count while a disk run of two jobs works: it grows as
// the first job's big file is read, not only when a job ends, and ends at
// the bytes stored, not at the sum of rounded "kB" figures.
TEST_F(AgentHostTest, TheByteCountIsTheBytesStoredSoFarAsTheRunGoes) {
  // Records each stored-byte count together with whether the disk run was still busy at that
  // moment.
  struct WatchedHost : AgentHost {
    using AgentHost::AgentHost;
    StatusBoard* watched = nullptr;
    std::vector<std::pair<int64_t, bool>> seen;  // byte count, and whether the run was still busy
    void setStoredBytes(int64_t bytes) override {
      AgentHost::setStoredBytes(bytes);
      const AgentStatusRecord r = watched->snapshot();
      seen.emplace_back(r.ByteCount, r.DiskRunning);
    }
  } watchedHost{board, data, texts};
  watchedHost.watched = &board;
  watchedHost.log = [this](const QString& line) { logged << line; };
  test::TempDir dir;
  // 6 MiB of bytes that do not compress, so the archive is written block by block.
  std::string big(6 << 20, '\0');
  // Each step advances the seed and takes its top byte, giving the same bytes on every run.
  uint32_t seed = 12345;
  for (char& c : big) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  test::writeFile(dir / "one/big.bin", big);
  test::writeFile(dir / "two/small.txt", std::string(1500, 's'));
  data.ignoreList = core::IgnoreList(QStringList{});
  data.diskJobs = core::Table({core::diskTableLayout().designTitles});
  for (const char* job : {"one", "two"}) {
    data.diskJobs.appendRow({"Y", job, QString::fromStdString(dir / job), "*.*", "Y",
                             QString::fromStdString(dir / ("dest/" + std::string(job))), "-"});
  }
  archive::TBackupFile engine;
  disk::RunControl control;
  disk::DiskBackupRun run(watchedHost, data, engine, control);
  run.runWithReport(true);

  // The files and each job's list of names (a line of well under 1 kB each).
  const int64_t files = (6 << 20) + 1500;
  // More than the two files' bytes, because the stored total also holds each job's list of names,
  // yet within 2 kB of them.
  EXPECT_GT(board.snapshot().ByteCount, files) << logged.join('\n').toStdString();
  EXPECT_LT(board.snapshot().ByteCount, files + 2048);
  // A count strictly between zero and the big file's size while the run was busy shows that
  // updates arrive during the file and not only at its end.
  const bool partWay = std::any_of(watchedHost.seen.begin(), watchedHost.seen.end(),
                                   [](const auto& s) { return s.second && s.first > 0 && s.first < (6 << 20); });
  EXPECT_TRUE(partWay) << "no byte count between none and the first job's whole while the run worked";
  // Every reported count must be at least the one before it.
  int64_t last = 0;
  for (const auto& [bytes, busy] : watchedHost.seen) {
    EXPECT_GE(bytes, last) << "the count went back";
    last = bytes;
  }
}

}  // namespace
}  // namespace arkwell::agent
