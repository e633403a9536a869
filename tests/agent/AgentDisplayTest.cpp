// What the window shows of an agent's reply, as a table of replies.
#include <gtest/gtest.h>

#include <limits>

#include "agent/AgentDisplay.h"

namespace arkwell::agent {
namespace {

// Text i is "t" followed by i, for i from 0 to 338, so each expected value below names the entry
// the display chose, such as t338 for the idle state label.
text::TextTable texts() {
  QStringList t;
  for (int i = 0; i <= 338; ++i) t << QString("t%1").arg(i);
  text::TextTable table;
  table.setTexts(t);
  return table;
}

// The time compared against StartTime when the display works out the elapsed time.
const QDateTime kNow(QDate(2026, 12, 13), QTime(12, 1, 5));

TEST(AgentDisplay, AnIdleAgentLeavesTheButtonsToTheWindow) {
  AgentStatusRecord r;
  r.AgentTag = "1.0";
  const AgentDisplay d = agentDisplay(r, texts(), kNow);
  EXPECT_EQ(d.stateLabel, "t338");
  EXPECT_EQ(d.action, "Service: Idle");
  EXPECT_EQ(d.toFrom, "");
  EXPECT_EQ(d.currentlyLine, "");
  EXPECT_EQ(d.jobs, "0/0");
  EXPECT_EQ(d.mode, "");
  EXPECT_EQ(d.time, "") << "the time label is left as it is";
  EXPECT_EQ(d.statusPane, "1.0");
  EXPECT_TRUE(d.runButtonsEnabled);
}

TEST(AgentDisplay, ARunningBackupShowsWhatAndHowFar) {
  struct Case {
    bool disk, ftp, immediate, incremental;
    const char* currently;
    const char* toFrom;
    const char* mode;
  };
  // Immediate alone sets no target or mode text, keeps the action "Idle" and leaves the time
  // empty; disk or FTP set all three.
  const Case cases[] = {
      {true, false, false, false, "Disk_Docs", "t8", "t257"},
      {false, true, false, true, "FTP_Docs", "t213", "t258"},
      {true, false, true, false, "Immediate", "t8", "t257"},
      {false, false, true, false, "Immediate", "", ""},
  };
  for (const Case& c : cases) {
    AgentStatusRecord r;
    r.Busy = true;
    r.DiskRunning = c.disk;
    r.FtpRunning = c.ftp;
    r.ImmediateRunning = c.immediate;
    r.Incremental = c.incremental;
    r.CurrentName = "Docs";
    r.JobsDone = 1;
    r.JobCount = 3;
    r.FileCount = 42;
    r.ByteCount = 5000000000;
    // The fraction is the time of day, so .5 is 12:00:00; against kNow at 12:01:05 the elapsed
    // time is 00:01:05.
    r.StartTime = 46369.5;  // 12:00:00 that day
    const AgentDisplay d = agentDisplay(r, texts(), kNow);
    EXPECT_EQ(d.currentlyLine, c.currently) << c.currently;
    EXPECT_EQ(d.toFrom, c.toFrom) << c.currently;
    EXPECT_EQ(d.mode, c.mode) << c.currently;
    EXPECT_EQ(d.action, c.disk || c.ftp ? "Service: Backup" : "Service: Idle") << c.currently;
    EXPECT_EQ(d.time, c.disk || c.ftp ? "00:01:05" : "") << c.currently;
    EXPECT_EQ(d.stateLabel, "t337");
    EXPECT_FALSE(d.runButtonsEnabled);
    EXPECT_EQ(d.jobs, "1/3");
    EXPECT_EQ(d.files, "42");
    // Counts beyond 32 bits are shown in full.
    EXPECT_EQ(d.bytes, "5000000000");
  }
}

TEST(AgentDisplay, LongNamesAreCutAndAStartThatIsNoDateShowsADash) {
  AgentStatusRecord r;
  r.DiskRunning = true;
  r.CurrentName = QString(104, 'n');
  r.StartTime = std::numeric_limits<double>::quiet_NaN();
  AgentDisplay d = agentDisplay(r, texts(), kNow);
  // The 104-character name is cut to its first 100 characters after the "Disk_" prefix.
  EXPECT_EQ(d.currentlyLine, "Disk_" + QString(100, 'n'));
  EXPECT_EQ(d.time, "-");
  r.DiskRunning = false;
  r.FtpRunning = true;
  // .6 of a day is 14:24, later than kNow, so the elapsed time stays at zero.
  r.StartTime = 46369.6;  // after now: nothing elapsed
  d = agentDisplay(r, texts(), kNow);
  EXPECT_EQ(d.currentlyLine, "FTP_" + QString(100, 'n'));
  EXPECT_EQ(d.time, "00:00:00");
}

}  // namespace
}  // namespace arkwell::agent
