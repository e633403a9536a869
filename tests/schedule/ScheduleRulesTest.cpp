// The schedule's row codes, day names and the timer's choice of row, with
// times given, as tables.
#include <gtest/gtest.h>

#include "schedule/ScheduleRules.h"
#include "support/TempDir.h"

namespace arkwell::schedule {
namespace {

// A name's position gives its code digit: Monday is 1 through Sunday 7, and "Every day" is 8.
const QStringList kEnglish{"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday", "Every day"};
const QStringList kDutch{"Maandag", "Dinsdag", "Woensdag", "Donderdag", "Vrijdag", "Zaterdag", "Zondag", "Elke dag"};
// Column 7 is the busy mark, column 8 the code written by CalcSchedule, and column 9 the shut-down
// flag.
const QStringList kTitles{"Actief",   "Day",      "Time", "Full Disk", "Incr Disk",
                          "Full FTP", "Incr FTP", "Busy", "Code",      "Shut down"};

// active, day, time, full disk, incr disk, full FTP, incr FTP, power off
core::Table table(const QList<QStringList>& rows) {
  QList<QStringList> all{kTitles};
  // Takes eight cells per row in the order listed above, adds busy "N" and an empty code, and
  // moves the power-off cell to the last column.
  for (const QStringList& r : rows) all << QStringList{r[0], r[1], r[2], r[3], r[4], r[5], r[6], "N", "", r[7]};
  return core::Table(all);
}

QDateTime at(int year, int month, int day, int hour, int minute, int second = 0) {
  return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

TEST(ScheduleCode, EachRowIsCodedFromItsCells) {
  struct Case {
    QStringList row;
    const QStringList* days;
    const char* code;
  };
  // A code is the active digit, the day digit, HH:MM, then five 0/1 flags for full disk, incr
  // disk, full FTP, incr FTP and power off; for example "1322:3001001" is active on Wednesday at
  // 22:30 with incr disk and power off. An English day under the Dutch list, or lowercase "every
  // day", gives day 0. "8:05" becomes 08:05, lowercase "y" counts as yes, and an invalid time or
  // one with seconds gives "--:--".
  const Case cases[] = {
      {{"Y", "Wednesday", "22:30", "N", "Y", "N", "N", "Y"}, &kEnglish, "1322:3001001"},
      {{"Y", "Woensdag", "22:30", "N", "Y", "N", "N", "Y"}, &kDutch, "1322:3001001"},
      {{"Y", "Wednesday", "22:30", "N", "Y", "N", "N", "Y"}, &kDutch, "1022:3001001"},
      {{"N", "Sunday", "07:05", "Y", "N", "Y", "N", "N"}, &kEnglish, "0707:0510100"},
      {{"Y", "Sunday", "07:05", "Y", "N", "N", "N", "N"}, &kEnglish, "1707:0510000"},
      {{"Y", "Zondag", "07:05", "Y", "N", "N", "N", "N"}, &kDutch, "1707:0510000"},
      {{"Y", "Saturday", "23:59", "N", "N", "N", "Y", "N"}, &kEnglish, "1623:5900010"},
      {{"Y", "Zaterdag", "23:59", "N", "N", "N", "Y", "N"}, &kDutch, "1623:5900010"},
      {{"Y", "Every day", "08:00", "N", "N", "N", "Y", "N"}, &kEnglish, "1808:0000010"},
      {{"Y", "every day", "08:00", "N", "N", "N", "Y", "N"}, &kEnglish, "1008:0000010"},
      {{"Y", "", "", "N", "N", "N", "N", "N"}, &kEnglish, "1000:0000000"},
      {{"Y", "Monday", "8:05", "y", "N", "N", "N", "N"}, &kEnglish, "1108:0500000"},
      {{"Y", "Monday", "25:61", "Y", "N", "N", "N", "N"}, &kEnglish, "11--:--10000"},
      {{"Y", "Monday", "08:00:00", "Y", "N", "N", "N", "N"}, &kEnglish, "11--:--10000"},
  };
  for (const Case& c : cases) {
    core::Table t = table({c.row});
    // Writes each row's code into column 8.
    CalcSchedule(t, *c.days);
    EXPECT_EQ(t.cell(1, 8), c.code) << c.row.join(',').toStdString();
  }
  // A row with an empty time is checked separately: besides its code, CalcSchedule rewrites the
  // time cell itself.
  core::Table empty = table({{"Y", "Monday", "", "Y", "N", "N", "N", "N"}});
  CalcSchedule(empty, kEnglish);
  EXPECT_EQ(empty.cell(1, 2), "00:00") << "an empty time becomes midnight";
}

TEST(ScheduleCode, WeekdayNamesOfEitherLanguageTakeTheCurrentOnes) {
  core::Table t = table({{"Y", "Donderdag", "10:00", "Y", "N", "N", "N", "N"},
                         {"Y", "Sunday", "10:00", "Y", "N", "N", "N", "N"},
                         {"Y", "Every day", "10:00", "Y", "N", "N", "N", "N"},
                         {"Y", "Zo", "10:00", "Y", "N", "N", "N", "N"}});
  // With one list, names from either language become the current list's names; unknown text such
  // as "Zo" and the other language's every-day text stay as they are.
  translateDays(t, kDutch);
  EXPECT_EQ(t.cell(1, 1), "Donderdag");
  EXPECT_EQ(t.cell(2, 1), "Zondag");
  EXPECT_EQ(t.cell(3, 1), "Every day") << "the every-day text is not translated";
  EXPECT_EQ(t.cell(4, 1), "Zo");
  CalcSchedule(t, kDutch);
  // An untranslated every-day text codes as day 0 (code starts "10"), so that row never starts.
  EXPECT_EQ(t.cell(3, 8).left(2), "10") << "another language's every-day text never starts";

  // A language chosen while the program runs takes every day text along.
  translateDays(t, kDutch, kEnglish);
  // Given the previous list as well, the every-day text is translated too.
  EXPECT_EQ(t.cell(3, 1), "Elke dag");
  translateDays(t, kEnglish, kDutch);
  EXPECT_EQ(t.cell(1, 1), "Thursday");
  EXPECT_EQ(t.cell(3, 1), "Every day");
  EXPECT_EQ(t.cell(4, 1), "Zo");
}

TEST(ScheduleCode, RequestsAndStatusTextComeFromTheCode) {
  // Flags at positions 8 to 12 are 0,1,1,0,1: incr disk, full FTP and shutdown.
  const core::RunRequests r = requestsOfCode("1322:3001101");
  EXPECT_TRUE(!r.RunFullDisk && r.RunIncrDisk && r.RunFullFtp && !r.RunIncrFtp && r.ShutdownAfterRun);
  // One two-letter mark per backup, plus "+SD" for shutdown, each followed by a space.
  EXPECT_EQ(scheduleStatusText(r), "DI FF +SD ");
  EXPECT_EQ(scheduleStatusText(requestsOfCode("1322:3010010")), "DF FI ");
  // A code too short to hold the flags requests no backup.
  EXPECT_FALSE(requestsOfCode("13").anyBackup());
}

// Ticks of the timer: which row (0 = none) each starts, and the busy column after.
class SchedulerTest : public ::testing::Test {
 protected:
  // Returns the table row that the tick started, with rows counted from 1 below the titles, or 0
  // when nothing started.
  int tick(const QDateTime& now) {
    const auto start = scheduler.schedtimerTimer(t, now);
    return start ? start->row : 0;
  }
  // Concatenates the busy cell of every schedule row, from top to bottom.
  QString busy() const {
    QString marks;
    for (int row = 1; row < t.rowCount(); ++row) marks += t.cell(row, 7);
    return marks;
  }
  core::Table t;
  Scheduler scheduler;
};

// Rows are: every day, Monday, an inactive Monday, and a row with no day. At most one row starts
// per tick, the lower row first, and the busy column marks only the row last started. Each row
// starts once per minute, even when the clock is set back into that minute.
TEST_F(SchedulerTest, SameMinuteRowsStartOneByOneAndAgainAtTheirNextMinute) {
  // 14 December 2026 is a Monday.
  t = table({{"Y", "Every day", "08:00", "Y", "N", "N", "N", "N"},
             {"Y", "Monday", "08:00", "N", "Y", "N", "N", "N"},
             {"N", "Monday", "08:00", "Y", "N", "N", "N", "N"},
             {"Y", "", "08:00", "Y", "N", "N", "N", "N"}});
  CalcSchedule(t, kEnglish);
  // Three seconds before the minute nothing starts.
  EXPECT_EQ(tick(at(2026, 12, 14, 7, 59, 57)), 0);
  EXPECT_EQ(tick(at(2026, 12, 14, 8, 0, 0)), 2) << "the lower row first";
  EXPECT_EQ(busy(), "NYNN");
  EXPECT_EQ(tick(at(2026, 12, 14, 8, 0, 3)), 1);
  EXPECT_EQ(busy(), "YNNN");
  EXPECT_EQ(tick(at(2026, 12, 14, 8, 0, 6)), 0) << "each row once in a minute";
  EXPECT_EQ(tick(at(2026, 12, 14, 8, 0, 59)), 0);
  // Once the minute has passed, rows that did not start are not caught up.
  EXPECT_EQ(tick(at(2026, 12, 14, 8, 1, 0)), 0);
  // The clock set back over the minute: nothing starts twice.
  EXPECT_EQ(tick(at(2026, 12, 14, 8, 0, 1)), 0);
  EXPECT_EQ(busy(), "YNNN");
  // The next day only the every-day row, although it was the last one started.
  EXPECT_EQ(tick(at(2026, 12, 15, 8, 0, 2)), 1);
  EXPECT_EQ(tick(at(2026, 12, 15, 8, 0, 5)), 0);
  // A week later both again.
  EXPECT_EQ(tick(at(2026, 12, 21, 8, 0, 1)), 2);
  EXPECT_EQ(tick(at(2026, 12, 21, 8, 0, 4)), 1);
}

// Index 6 is Sunday and 5 is Saturday in both lists.
TEST_F(SchedulerTest, WeekendRowsOfEitherLanguageStartOnTheirDayOnly) {
  // 19 December 2026 is a Saturday, 20 December a Sunday.
  for (const QStringList* days : {&kEnglish, &kDutch}) {
    t = table(
        {{"Y", (*days)[6], "07:00", "Y", "N", "N", "N", "N"}, {"Y", (*days)[5], "07:00", "N", "Y", "N", "N", "N"}});
    CalcSchedule(t, *days);
    // A fresh Scheduler per language, so the minutes started in the previous round do not block
    // this one.
    scheduler = Scheduler();
    EXPECT_EQ(tick(at(2026, 12, 19, 7, 0, 1)), 2) << (*days)[5].toStdString();
    EXPECT_EQ(tick(at(2026, 12, 19, 7, 0, 4)), 0);
    EXPECT_EQ(tick(at(2026, 12, 20, 7, 0, 1)), 1) << (*days)[6].toStdString();
    EXPECT_EQ(tick(at(2026, 12, 20, 7, 0, 4)), 0);
    EXPECT_EQ(tick(at(2026, 12, 21, 7, 0, 1)), 0) << "Monday";
  }
}

// The memory file carries the started minutes over to a new Scheduler, and a date-and-minute entry
// is written for the set-back day.
TEST_F(SchedulerTest, TheStartedMinutesAreKeptInTheFileAlsoWithTheClockSetBack) {
  test::TempDir dir;
  const QString memory = QString::fromStdString(dir / "ScheduleStarts.csv");
  t = table({{"Y", "Every day", "08:00", "Y", "N", "N", "N", "N"}});
  CalcSchedule(t, kEnglish);
  scheduler.setMemoryFile(memory);
  EXPECT_EQ(tick(at(2026, 12, 16, 8, 0, 1)), 1);
  Scheduler restarted;
  restarted.setMemoryFile(memory);
  // Same minute, new Scheduler: the file alone stops a second start.
  EXPECT_FALSE(restarted.schedtimerTimer(t, at(2026, 12, 16, 8, 0, 30))) << "started in this minute before";
  // The clock set back a day: that day's minute starts once, not at every tick.
  EXPECT_TRUE(restarted.schedtimerTimer(t, at(2026, 12, 15, 8, 0, 1)));
  EXPECT_FALSE(restarted.schedtimerTimer(t, at(2026, 12, 15, 8, 0, 4)));
  EXPECT_NE(test::readFile(dir / "ScheduleStarts.csv").find("2026-12-15 08:00"), std::string::npos);
}

// A row with only power off set still starts and is marked busy, but requests only the shutdown.
TEST_F(SchedulerTest, APowerOffOnlyRowIsMarkedButRequestsNoBackup) {
  t = table({{"Y", "Tuesday", "23:15", "N", "N", "N", "N", "Y"}});
  CalcSchedule(t, kEnglish);
  const auto start = scheduler.schedtimerTimer(t, at(2026, 12, 15, 23, 15, 30));
  ASSERT_TRUE(start);
  EXPECT_FALSE(start->requests.anyBackup());
  EXPECT_TRUE(start->requests.ShutdownAfterRun);
  EXPECT_EQ(busy(), "Y");
}

}  // namespace
}  // namespace arkwell::schedule
