// The schedule on the settings page and its timer in the window: editing
// rows keeps their codes, and a tick in a row's minute hands its backups to
// the runner once.
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include "core/Clock.h"
#include "core/JobTableLayouts.h"
#include "gui/ScheduleController.h"
#include "gui/WindowTestSupport.h"
#include "gui/pages/SettingsPage.h"
#include "gui/settings/SchedulerSettingsPage.h"

namespace arkwell::gui {
namespace {

namespace sc = core::schedule_column;

class SchedulePage : public test::WindowTest {
 protected:
  void SetUp() override { installLanguageFile(); }
  void TearDown() override {
    core::setFixedDateTime({});
    WindowTest::TearDown();
  }
};

TEST_F(SchedulePage, EditedRowsKeepTheirCodes) {
  MainWindow& w = start();
  SchedulerSettingsPage& page = *w.settingsPage()->schedulerPage();
  QAbstractItemModel& model = *page.tableView()->model();
  page.addLineButton()->click();
  const core::Table& rows = w.data().schedule;
  ASSERT_EQ(rows.rowCount(), 2);
  EXPECT_EQ(rows.row(1), QStringList({"N", "", "", "N", "N", "N", "N", "N", "", ""}));
  EXPECT_TRUE(w.SettingsChanged);
  EXPECT_TRUE(page.tableView()->isColumnHidden(sc::Code));

  ASSERT_TRUE(model.setData(model.index(0, sc::Day), w.ScheduleDays[2], Qt::EditRole));
  ASSERT_TRUE(model.setData(model.index(0, sc::Time), "21:45", Qt::EditRole));
  ASSERT_TRUE(model.setData(model.index(0, sc::Active), Qt::Checked, Qt::CheckStateRole));
  ASSERT_TRUE(model.setData(model.index(0, sc::IncrFtp), Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(rows.cell(1, sc::Code), "1321:4500010");
  EXPECT_FALSE(model.setData(model.index(0, sc::Busy), Qt::Checked, Qt::CheckStateRole)) << "only the timer marks it";
  EXPECT_EQ(model.index(0, sc::Busy).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);

  page.tableView()->setCurrentIndex(model.index(0, sc::Day));
  page.deleteLineButton()->click();
  EXPECT_EQ(rows.rowCount(), 1) << "deleted without a question";
  EXPECT_TRUE(shownMessages().isEmpty());
}

TEST_F(SchedulePage, ATickInTheRowsMinuteHandsItsBackupsToTheRunnerOnce) {
  MainWindow& w = start();
  // 16 December 2026 is a Wednesday.
  core::setFixedDateTime(QDateTime(QDate(2026, 12, 16), QTime(22, 30, 10)));
  w.data().schedule.appendRow({"Y", w.ScheduleDays[2], "22:30", "N", "Y", "N", "N", "N", "", "Y"});
  w.data().schedule.appendRow({"Y", w.ScheduleDays[7], "22:30", "Y", "N", "N", "N", "N", "", "N"});
  w.scheduleController()->CalcSchedule();
  w.data().schedule.setCell(2, sc::Busy, "Y");  // started last, a day before

  w.schedtimerTimer();
  EXPECT_TRUE(w.commandLineRunTimer().isActive());
  EXPECT_EQ(w.statusPane(2)->text(), "DF ") << "the every-day row is lower in the table";
  EXPECT_EQ(w.data().schedule.cell(1, sc::Busy) + w.data().schedule.cell(2, sc::Busy), "NY");
  EXPECT_EQ(w.scheduleTimer().interval(), 3000);
  EXPECT_TRUE(w.scheduleTimer().isActive());

  // While that batch waits for the runner, the other row waits too.
  w.schedtimerTimer();
  EXPECT_TRUE(w.requests.RunFullDisk && !w.requests.RunIncrDisk);
  w.commandLineRunTimer().stop();
  w.schedtimerTimer();
  EXPECT_EQ(w.statusPane(2)->text(), "DI +SD ");
  EXPECT_TRUE(w.requests.RunIncrDisk && w.requests.ShutdownAfterRun && !w.requests.RunFullDisk);
  w.commandLineRunTimer().stop();
  w.schedtimerTimer();
  EXPECT_FALSE(w.commandLineRunTimer().isActive()) << "each row once in its minute";

  // With the agent installed the window starts nothing.
  w.AgentInstalled = true;
  core::setFixedDateTime(QDateTime(QDate(2026, 12, 17), QTime(22, 30, 0)));
  w.schedtimerTimer();
  EXPECT_FALSE(w.commandLineRunTimer().isActive());
  w.AgentInstalled = false;
}

// Saturday and Sunday rows in either language start on their day and on no
// other (the minute key numbers the days 1 to 7, Sunday 7).
TEST_F(SchedulePage, WeekendRowsStartOnTheirDayInEitherLanguage) {
  struct Case {
    const char* language;
    int day;  // 5 Saturday, 6 Sunday
    QDateTime now;
    bool starts;
  };
  // 19 December 2026 is a Saturday, 20 December a Sunday.
  const Case cases[] = {
      {"English", 6, QDateTime(QDate(2026, 12, 20), QTime(7, 0, 4)), true},
      {"English", 6, QDateTime(QDate(2026, 12, 19), QTime(7, 0, 4)), false},
      {"English", 5, QDateTime(QDate(2026, 12, 19), QTime(7, 0, 4)), true},
      {"English", 5, QDateTime(QDate(2026, 12, 20), QTime(7, 0, 4)), false},
      {"Nederlands", 6, QDateTime(QDate(2026, 12, 27), QTime(7, 0, 4)), true},
      {"Nederlands", 6, QDateTime(QDate(2026, 12, 28), QTime(7, 0, 4)), false},
      {"Nederlands", 5, QDateTime(QDate(2026, 12, 26), QTime(7, 0, 4)), true},
      {"Nederlands", 5, QDateTime(QDate(2026, 12, 27), QTime(7, 0, 4)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " day " + std::to_string(c.day) + " " + c.now.toString().toStdString());
    writeDataFile("arkwellbackup.cfg", QStringLiteral("[Gui]\nTaal=%1\n").arg(c.language));
    QFile::remove(dataFile("ScheduleStarts.csv"));
    MainWindow& w = start();
    w.scheduleTimer().stop();
    w.data().schedule = core::Table({w.data().schedule.row(0)});  // the last case's row was saved
    w.data().schedule.appendRow({"Y", w.ScheduleDays[c.day], "07:00", "Y", "N", "N", "N", "N", "", "N"});
    w.scheduleController()->CalcSchedule();
    core::setFixedDateTime(c.now);
    w.schedtimerTimer();
    EXPECT_EQ(w.commandLineRunTimer().isActive(), c.starts);
    w.commandLineRunTimer().stop();
    window->close();
    window.reset();
  }
}

// A row that comes due while the window is busy waits, says so in the
// status bar and starts once the window is free; a restart within the
// minute it started does not start it again.
TEST_F(SchedulePage, ARowDueWhileTheWindowIsBusyWaitsAndAStartedOneStaysStartedOverARestart) {
  writeDataFile("arkwellbackup.cfg", "[Gui]\nTaal=English\n");
  MainWindow& w = start();
  w.scheduleTimer().stop();
  // 16 December 2026 is a Wednesday.
  core::setFixedDateTime(QDateTime(QDate(2026, 12, 16), QTime(22, 30, 10)));
  w.data().schedule.appendRow({"Y", w.ScheduleDays[2], "22:30", "N", "Y", "N", "N", "N", "", "N"});
  w.scheduleController()->CalcSchedule();
  w.busy.diskRestore = true;  // a restore in progress
  w.schedtimerTimer();
  EXPECT_FALSE(w.commandLineRunTimer().isActive());
  EXPECT_EQ(w.statusPane(2)->text(), "Waiting until the work in progress ends: DI");
  core::setFixedDateTime(QDateTime(QDate(2026, 12, 16), QTime(22, 47, 0)));
  w.schedtimerTimer();
  EXPECT_FALSE(w.commandLineRunTimer().isActive());
  w.busy.diskRestore = false;
  w.schedtimerTimer();
  ASSERT_TRUE(w.commandLineRunTimer().isActive()) << "free again: the waiting row starts";
  EXPECT_EQ(w.statusPane(2)->text(), "DI ");
  EXPECT_TRUE(w.requests.RunIncrDisk);
  w.commandLineRunTimer().stop();
  w.schedtimerTimer();
  EXPECT_FALSE(w.commandLineRunTimer().isActive()) << "once";
  w.data().schedule.appendRow({"Y", w.ScheduleDays[7], "22:48", "Y", "N", "N", "N", "N", "", "N"});
  w.scheduleController()->CalcSchedule();
  core::setFixedDateTime(QDateTime(QDate(2026, 12, 16), QTime(22, 48, 1)));
  w.schedtimerTimer();
  ASSERT_TRUE(w.commandLineRunTimer().isActive());
  w.commandLineRunTimer().stop();
  window->close();
  window.reset();

  MainWindow& again = start();
  again.scheduleTimer().stop();
  core::setFixedDateTime(QDateTime(QDate(2026, 12, 16), QTime(22, 48, 40)));
  again.schedtimerTimer();
  EXPECT_FALSE(again.commandLineRunTimer().isActive()) << "started in this minute before the restart";
  core::setFixedDateTime(QDateTime(QDate(2026, 12, 17), QTime(22, 48, 0)));
  again.schedtimerTimer();
  EXPECT_TRUE(again.commandLineRunTimer().isActive()) << "and again the next day";
  again.commandLineRunTimer().stop();
}

}  // namespace
}  // namespace arkwell::gui
