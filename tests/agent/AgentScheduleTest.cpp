// The agent's schedule over the codes of its configuration: which row starts
// at a minute, at most once in that minute, a row skipped when the worker
// is busy, and a row that asks for no backup.
#include <QDate>

#include "agent/AgentSchedule.h"
#include "agent/AgentTestFolders.h"
#include "core/JobTableLayouts.h"

namespace arkwell::agent {
namespace {

// One call of the schedule's start callback: the 1-based row that started and the backups it asked
// for.
struct Started {
  int row;
  core::RunRequests requests;
};

class AgentScheduleTest : public test::AgentTestFolders {
 protected:
  // 2026-12-14 is a Monday, 2026-12-16 a Wednesday.
  static QDateTime at(int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute, second));
  }
  // Pins the program clock to now, then runs the timer's handler directly, so each look is one
  // tick at that exact time.
  void look(AgentSchedule& schedule, const QDateTime& now) {
    core::setFixedDateTime(now);
    schedule.schedtimerTimer();
  }
  void attach(AgentSchedule& schedule) {
    // Records every start the schedule asks for and answers with accept; setting it to false
    // stands in for a busy worker refusing the row.
    schedule.start = [this](int row, const core::RunRequests& requests) {
      started.push_back({row, requests});
      return accept;
    };
    schedule.log = logger();
  }

  std::vector<Started> started;
  bool accept = true;
};

TEST_F(AgentScheduleTest, TheRowOfTheMinuteStartsWithItsBackups) {
  struct Case {
    const char* what;
    QStringList codes;
    QDateTime now;
    // As the descriptions read the codes: active flag, day (8 every day, 0 no known day),
    // hour:minute, then full disk, incremental disk, full FTP, incremental FTP and power-off.
    int row;  // 0: none
  };
  const Case cases[] = {
      {"Wednesday 22:30, full disk", {"1322:3010000"}, at(16, 22, 30, 59), 1},
      {"a minute later", {"1322:3010000"}, at(16, 22, 31), 0},
      {"another weekday", {"1322:3010000"}, at(17, 22, 30), 0},
      {"inactive row", {"0322:3010000"}, at(16, 22, 30), 0},
      {"every day on a Sunday", {"1807:0000100"}, at(20, 7, 0), 1},
      {"Sunday 07:00 on a Sunday", {"1707:0010000"}, at(20, 7, 0), 1},
      {"Sunday 07:00 on a Monday", {"1707:0010000"}, at(21, 7, 0), 0},
      {"Saturday 23:59 on a Saturday", {"1623:5900010"}, at(19, 23, 59, 30), 1},
      {"Saturday 23:59 on a Sunday", {"1623:5900010"}, at(20, 23, 59), 0},
      {"Sunday 00:00 on a Sunday", {"1700:0001000"}, at(20, 0, 0), 1},
      {"day text of no known day", {"1008:0010000"}, at(16, 8, 0), 0},
      {"the last matching row wins", {"1322:3010000", "1822:3001000", "1422:3000100"}, at(16, 22, 30), 2},
  };
  for (const Case& c : cases) {
    // A fresh schedule per case, so no case sees the starts remembered from an earlier one.
    AgentSchedule schedule(c.codes);
    attach(schedule);
    started.clear();
    look(schedule, c.now);
    if (c.row == 0) {
      EXPECT_TRUE(started.empty()) << c.what;
      continue;
    }
    // One look starts at most one row; in the last case rows 1 and 2 both match Wednesday 22:30
    // and only row 2, the later, starts.
    ASSERT_EQ(started.size(), 1u) << c.what;
    EXPECT_EQ(started[0].row, c.row) << c.what;
    // A started row's Busy cell is "Y".
    EXPECT_EQ(schedule.table().cell(c.row, core::schedule_column::Busy), "Y") << c.what;
  }
}

TEST_F(AgentScheduleTest, TheRequestsComeFromTheCode) {
  // "11011" after the minute "30" turns on all but full FTP, as checked one by one below.
  AgentSchedule schedule({"1322:3011011"});
  attach(schedule);
  look(schedule, at(16, 22, 30));
  ASSERT_EQ(started.size(), 1u);
  const core::RunRequests& r = started[0].requests;
  EXPECT_TRUE(r.RunFullDisk);
  EXPECT_TRUE(r.RunIncrDisk);
  EXPECT_FALSE(r.RunFullFtp);
  EXPECT_TRUE(r.RunIncrFtp);
  EXPECT_TRUE(r.ShutdownAfterRun);
}

TEST_F(AgentScheduleTest, ARowStartsOnceInItsMinuteAndAgainAtItsNextOne) {
  // Every day at 08:00 and Monday at 08:00: on a Monday the lower row first,
  // the other at the next look, then neither again in that minute.
  AgentSchedule schedule({"1808:0010000", "1108:0001000"});
  attach(schedule);
  look(schedule, at(14, 8, 0, 1));
  look(schedule, at(14, 8, 0, 4));
  look(schedule, at(14, 8, 0, 7));
  // The looks at :04, :07 and :58 fall in the same minute; after two starts they add none.
  look(schedule, at(14, 8, 0, 58));
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0].row, 2);
  EXPECT_EQ(started[1].row, 1);
  EXPECT_EQ(schedule.table().cell(1, core::schedule_column::Busy), "Y");
  // Row 2, started first, is back to "N"; only row 1, started last, reads "Y".
  EXPECT_EQ(schedule.table().cell(2, core::schedule_column::Busy), "N");

  look(schedule, at(15, 8, 0, 2));  // Tuesday: the every-day row only
  ASSERT_EQ(started.size(), 3u);
  EXPECT_EQ(started[2].row, 1);
}

TEST_F(AgentScheduleTest, ARowDueWhileTheWorkerIsBusyWaitsAndStartsOnceWhenItIsFree) {
  AgentSchedule schedule({"1322:3010000"});
  attach(schedule);
  // The worker refuses: both looks below ask to start the row, yet the wait is logged once.
  accept = false;
  look(schedule, at(16, 22, 30, 0));
  look(schedule, at(16, 22, 45, 0));
  EXPECT_EQ(logged().filter("schedule row 1 (DF) waits: a backup is busy").size(), 1)
      << "said once: " << logged().join('\n').toStdString();
  accept = true;
  // Accepted at 23:10, long after 22:30; the look at 23:10:03 then asks nothing more.
  look(schedule, at(16, 23, 10, 0));  // free again, long after its minute
  look(schedule, at(16, 23, 10, 3));
  // Three calls: two refused while busy and one accepted.
  ASSERT_EQ(started.size(), 3u) << "asked twice while busy, taken once";
  EXPECT_EQ(schedule.table().cell(1, core::schedule_column::Busy), "Y");
  // The following Wednesday at 22:30 the row is due again, the fourth call.
  look(schedule, at(23, 22, 30, 0));  // the next Wednesday
  EXPECT_EQ(started.size(), 4u);
}

TEST_F(AgentScheduleTest, ARowStillWaitingAtItsNextMinuteStartsOnce) {
  AgentSchedule schedule({"1821:0001000"});  // every day at 21:00, incremental disk
  attach(schedule);
  accept = false;
  look(schedule, at(14, 21, 0));
  // Due again on Tuesday while Monday's run still waits; the two dues must still give one start.
  look(schedule, at(15, 21, 0));  // a whole day busy: due again while it waits
  look(schedule, at(15, 21, 0, 30));
  accept = true;
  // Cleared so only the starts after accept becomes true are counted: three looks, one start.
  started.clear();
  look(schedule, at(15, 21, 0, 33));
  look(schedule, at(15, 21, 0, 36));
  look(schedule, at(15, 21, 1));
  ASSERT_EQ(started.size(), 1u);
  EXPECT_TRUE(started[0].requests.RunIncrDisk);
}

TEST_F(AgentScheduleTest, ARestartWithinTheMinuteDoesNotStartTheRowAgain) {
  // The file that remembers which rows started in which minute; each schedule below reads the same
  // one, as an agent restarted within the minute would.
  const QString memory = path("appdata/arkwellbackup/ScheduleStarts.csv");
  {
    AgentSchedule schedule({"1322:3010000", "1822:3000010"}, memory);
    attach(schedule);
    look(schedule, at(16, 22, 30, 1));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].row, 2);
  }
  // A new schedule at 22:30:40 stands for a restart within that minute: row 2 is read back as
  // started, so only row 1 starts.
  AgentSchedule again({"1322:3010000", "1822:3000010"}, memory);
  attach(again);
  look(again, at(16, 22, 30, 40));
  look(again, at(16, 22, 30, 43));
  ASSERT_EQ(started.size(), 2u) << "only the row that had not started yet";
  EXPECT_EQ(started[1].row, 1);
  AgentSchedule third({"1322:3010000", "1822:3000010"}, memory);
  attach(third);
  look(third, at(16, 22, 30, 50));
  EXPECT_EQ(started.size(), 2u) << "the file keeps both";
  // On Thursday only the every-day row, row 2, matches 22:30.
  look(third, at(17, 22, 30, 0));  // Thursday: the every-day row again
  ASSERT_EQ(started.size(), 3u);
  EXPECT_EQ(started[2].row, 2);

  // A memory that cannot be written is said, and the row still starts.
  AgentSchedule unwritable({"1322:3010000"}, path("no/such/folder/ScheduleStarts.csv"));
  attach(unwritable);
  look(unwritable, at(23, 22, 30));
  EXPECT_EQ(started.size(), 4u);
  EXPECT_TRUE(logHas(path("no/such/folder/ScheduleStarts.csv"))) << logged().join('\n').toStdString();
}

TEST_F(AgentScheduleTest, ARowWithOnlyPowerOffStartsNothing) {
  AgentSchedule schedule({"1322:3000001"});
  attach(schedule);
  look(schedule, at(16, 22, 30));
  EXPECT_TRUE(started.empty());
  // The row counts as started (Busy "Y") though it asks for no backup, and power-off alone does
  // not run.
  EXPECT_EQ(schedule.table().cell(1, core::schedule_column::Busy), "Y");
  EXPECT_TRUE(logHas("schedule row 1 is due but asks for no backup"));
  EXPECT_FALSE(poweredOff());
}

}  // namespace
}  // namespace arkwell::agent
