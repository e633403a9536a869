// The schedule on the settings page and its timer in the window: editing
// rows keeps their codes, and a tick in a row's minute hands its backups to
// the runner once.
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

}  // namespace
}  // namespace arkwell::gui
