// The immediate-backup and immediate-restore pages at work in the window:
// the watched-folder commands and the monitors they restart, the queue's
// pop-up menu, Run now, and a version listed, filtered and put back.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/JobTableLayouts.h"
#include "core/TableFile.h"
#include "gui/ImmediateBackupController.h"
#include "gui/PageControl.h"
#include "gui/RunDisplay.h"
#include "gui/WindowTestSupport.h"
#include "gui/pages/ImmediateBackupPage.h"
#include "gui/pages/ImmediateRestorePage.h"
#include "support/Sandbox.h"

namespace arkwell::gui {
namespace {

namespace ic = core::immediate_column;

// Fixture with a watched folder and a version target folder inside the test directory; the target
// is only set after the window has started.
class ImmediatePages : public test::WindowTest {
 protected:
  void SetUp() override {
    installLanguageFile();
    watched = QString::fromStdString(dir / "watched");
    target = QString::fromStdString(dir / "versions");
    QDir().mkpath(watched);
    QDir().mkpath(target);
  }
  MainWindow& startWithTarget() {
    MainWindow& w = start();
    w.data().settings.immediateTargetDir = target;
    page = w.findChild<ImmediateBackupPage*>();
    restorePage = w.findChild<ImmediateRestorePage*>();
    return w;
  }
  // Writing into the watched folder is also what a running monitor sees as a change.
  QString write(const QString& name, const QByteArray& bytes) const {
    const QString path = watched + "/" + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  static QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  void queue(MainWindow& w, const QStringList& paths) {
    // Rows of time, "1" and path go straight into the data table; reload makes the page's model
    // show them.
    for (const QString& path : paths) w.data().waitingFiles.appendRow({"10:00:00", "1", path});
    page->waitingModel()->reload();
  }

  QString watched;
  QString target;
  ImmediateBackupPage* page = nullptr;
  ImmediateRestorePage* restorePage = nullptr;
};

TEST_F(ImmediatePages, FolderCommandsEditTheTableAndRestartTheMonitors) {
  MainWindow& w = startWithTarget();
  const core::Table& rows = w.data().immediateJobs;
  EXPECT_FALSE(page->runNowButton()->isEnabled());
  // Add appends an inactive "N" row named with text 111 plus "1"; the table also holds a header
  // row, so rowCount 2 means one job.
  page->addButton()->click();
  ASSERT_EQ(rows.rowCount(), 2);
  EXPECT_EQ(rows.row(1), QStringList({"N", w.texts()[111] + "1", w.texts()[112], "Y"}));
  EXPECT_TRUE(page->removeButton()->isEnabled());
  EXPECT_FALSE(page->runNowButton()->isEnabled()) << "a new row is inactive";
  EXPECT_TRUE(w.SettingsChanged);

  TableModel& model = *page->watchedModel();
  ASSERT_TRUE(model.setData(model.index(0, ic::Source), watched, Qt::EditRole));
  // A source alone starts no monitor; ticking Active starts one at once.
  EXPECT_EQ(w.immediateBackup().monitorCount(), 0);
  ASSERT_TRUE(model.setData(model.index(0, ic::Active), Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(w.immediateBackup().monitorCount(), 1) << "a ticked row is watched at once";
  EXPECT_TRUE(page->runNowButton()->isEnabled());

  const QString file = write("new.txt", "x");
  // A QtTest macro would end the test quietly on a time-out: gtest's own checks.
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->waitingModel()->rowCount() == 1; }, 5000));
  EXPECT_EQ(page->waitingModel()->index(0, core::waiting_column::Path).data().toString(), file);
  EXPECT_EQ(page->findChild<QGroupBox*>()->title(), w.texts()[293] + " (1)");

  // Remove asks first; Cancel keeps the row.
  dialogs.askAnswers = {core::kButtonCancel, core::kButtonOk};
  page->removeButton()->click();
  EXPECT_EQ(rows.rowCount(), 2);
  EXPECT_EQ(shownMessages().last(), w.texts()[87] + " " + w.texts()[111] + "1?");
  page->removeButton()->click();
  EXPECT_EQ(rows.rowCount(), 1);
  EXPECT_EQ(w.immediateBackup().monitorCount(), 0);
  // Only the header row is left.
  EXPECT_FALSE(page->runNowButton()->isEnabled()) << "no complete row is left";
  EXPECT_FALSE(page->removeButton()->isEnabled());
}

TEST_F(ImmediatePages, TheQueueMenuDeletesOrIgnoresAFileButNotDuringARun) {
  MainWindow& w = startWithTarget();
  const QString a = write("a.txt", "a");
  const QString b = write("b.txt", "b");
  const QString c = write("c.txt", "c");
  queue(w, {a, b, c});
  ImmediateBackupController& controller = *w.immediateJobs();
  QAction* remove = controller.queueMenu()->findChild<QAction*>("Delete1");
  QAction* ignore = controller.queueMenu()->findChild<QAction*>("PutinIgnorelist1");
  ASSERT_TRUE(remove && ignore);

  // The table holds a header, then a, b, c; the model has no header row. Deleting model row 0 (a)
  // leaves b, c, so model row 1 is c, which is ignored; header plus b gives rowCount 2.
  page->waitingGrid()->setCurrentIndex(page->waitingModel()->index(0, 0));
  remove->trigger();
  page->waitingGrid()->setCurrentIndex(page->waitingModel()->index(1, 0));
  ignore->trigger();
  ASSERT_EQ(w.data().waitingFiles.rowCount(), 2);
  EXPECT_EQ(w.data().waitingFiles.cell(1, core::waiting_column::Path), b);
  EXPECT_TRUE(w.data().ignoreList.entries().contains(c));
  // A monitor event for the ignored c must not queue it again.
  w.immediateBackup().DirMon1Modified(watched, "c.txt");
  EXPECT_EQ(w.data().waitingFiles.rowCount(), 2) << "an ignored file is not queued again";

  // While an immediate run is marked busy, Delete changes nothing.
  w.setRunBusy(core::RunKind::ImmediateRun, true);
  page->waitingGrid()->setCurrentIndex(page->waitingModel()->index(0, 0));
  remove->trigger();
  w.setRunBusy(core::RunKind::ImmediateRun, false);
  EXPECT_EQ(w.data().waitingFiles.rowCount(), 2) << "a run works through the queue row by row";
}

TEST_F(ImmediatePages, RunNowStoresTheQueueAndTheRestorePagePutsAVersionBack) {
  MainWindow& w = startWithTarget();
  w.data().immediateJobs.appendRow({"Y", "Docs", watched, "Y"});
  page->watchedModel()->reload();
  const QString a = write("alpha.txt", "alpha one");
  const QString b = write("beta.txt", "beta one");
  queue(w, {a, b});
  ASSERT_TRUE(page->runNowButton()->isEnabled());
  page->runNowButton()->click();
  EXPECT_EQ(page->waitingModel()->rowCount(), 0);
  // Each queued file becomes one .KBU archive in the target folder.
  EXPECT_EQ(QDir(target).entryList({"*.KBU"}, QDir::Files).size(), 2);
  EXPECT_TRUE(QFile::exists(dataFile("IB.csv"))) << "Run now saves the settings first";

  ASSERT_TRUE(w.pageControl()->setCurrentPage(MainWindow::kImmediateRestorePage));
  TableModel& versions = *restorePage->model();
  ASSERT_EQ(versions.rowCount(), 2);
  EXPECT_EQ(versions.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), w.texts()[303]);
  EXPECT_TRUE(restorePage->grid()->isColumnHidden(2));
  EXPECT_EQ(versions.index(0, 0).data().toString(), a);

  // The filter ignores case: "BETA" keeps only beta's row.
  restorePage->filterEdit()->setText("BETA");
  EXPECT_TRUE(restorePage->grid()->isRowHidden(0));
  EXPECT_FALSE(restorePage->grid()->isRowHidden(1));
  // * and ? act as in file masks: "/b*A?TXT" matches "/beta.txt", with ? standing for the dot.
  restorePage->filterEdit()->setText("/b*A?TXT");  // the wildcards of file masks
  EXPECT_TRUE(restorePage->grid()->isRowHidden(0));
  EXPECT_FALSE(restorePage->grid()->isRowHidden(1));
  restorePage->filterEdit()->clear();
  EXPECT_FALSE(restorePage->grid()->isRowHidden(0));

  // The original is removed first, so the restored contents can only come from the stored version;
  // the Yes answer confirms the put-back.
  QFile::remove(b);
  dialogs.askAnswers = {core::kButtonYes};
  restorePage->grid()->setCurrentIndex(versions.index(1, 0));
  const QRect cell = restorePage->grid()->visualRect(versions.index(1, 0));
  QTest::mouseClick(restorePage->grid()->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(restorePage->grid()->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(read(b), "beta one");
  EXPECT_EQ(shownMessages().last(), w.texts()[328] + " \n" + b);

  // Back on the page: the list is read again and the filter emptied.
  restorePage->filterEdit()->setText("alpha");
  // A third file is stored while the filter still reads "alpha"; coming back must list three
  // versions and clear the filter.
  write("gamma.txt", "g");
  queue(w, {watched + "/gamma.txt"});
  ASSERT_TRUE(w.pageControl()->setCurrentPage(MainWindow::kImmediateBackupPage));
  page->runNowButton()->click();
  ASSERT_TRUE(w.pageControl()->setCurrentPage(MainWindow::kImmediateRestorePage));
  EXPECT_EQ(versions.rowCount(), 3);
  EXPECT_TRUE(restorePage->filterEdit()->text().isEmpty());
}

TEST_F(ImmediatePages, RunNowAndFtpIncrDuringAnImmediateRunWaitOrAreRefused) {
  MainWindow& w = startWithTarget();
  w.data().immediateJobs.appendRow({"Y", "Docs", watched, "Y"});
  page->watchedModel()->reload();
  const QString a = write("a.txt", "a");
  const QString b = write("b.txt", "b");
  const QString c = write("c.txt", "c");
  queue(w, {a, b, c});
  bool ftpStarted = false;
  // The FTP hand-off is replaced, so the test only learns whether an incremental start got this
  // far.
  w.ftpRun().handToAgent = [&](bool) {
    ftpStarted = true;
    return true;  // nothing more: whether it got this far is the question
  };
  // Inside the run, as a click or a timer would come while it lets events in.
  // The window lets events in at most every refresh interval: once that has
  // passed, the run's first pump is sure to take them, however fast the run.
  QTest::qWait(RunDisplay::kRefreshMs + 10);
  // Queued with zero delay, these calls run inside DoImmediateBackup when it next lets events in,
  // as a user's click would.
  QTimer::singleShot(0, &w, [&] {
    w.immediateJobs()->btRunNowIBClick();
    w.startFtpBackup(false);
  });
  // All three queued files are stored, whatever the queued calls did meanwhile.
  const immediate::ImmediateRunOutcome outcome = w.immediateBackup().DoImmediateBackup();
  EXPECT_EQ(outcome.stored, 3);
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return w.statusPane(immediate::kImmediateStatusPane)->text() == w.texts()[404]; }, 5000))
      << w.statusPane(immediate::kImmediateStatusPane)->text().toStdString();
  EXPECT_FALSE(ftpStarted) << "an incremental FTP run shares the engine with the immediate run";

  // The Run now that waited comes once the run has ended.
  const QString d = write("d.txt", "d");
  queue(w, {d});
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.data().waitingFiles.dataRowCount() == 0; }, 5000));
  // filelist.lst has a header row, and column 2 of each later row holds an archive name; sorted,
  // these names must equal the four .KBU files.
  const core::Table list = core::loadTableFile(target + "/filelist.lst").value_or(core::Table());
  QStringList listed;
  for (int row = 1; row < list.rowCount(); ++row) listed << list.cell(row, 2);
  listed.sort();
  EXPECT_EQ(listed, QDir(target).entryList({"*.KBU"}, QDir::Files, QDir::Name)) << "every archive is listed";
  EXPECT_EQ(listed.size(), 4);
}

}  // namespace
}  // namespace arkwell::gui
