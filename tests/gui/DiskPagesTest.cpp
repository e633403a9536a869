// The disk pages at work in the window: the job commands, a run from the
// buttons, a restore from the restore page, and a command-line run.
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "core/Clock.h"
#include "core/JobTableLayouts.h"
#include "gui/DiskJobsController.h"
#include "gui/DiskRestoreController.h"
#include "gui/PageControl.h"
#include "gui/SelectFilesDialog.h"
#include "gui/WindowTestSupport.h"
#include "gui/pages/DiskRestorePage.h"
#include "gui/pages/ImmediateBackupPage.h"
#include "gui/pages/JobTablePage.h"
#include "gui/pages/ReportsPage.h"
#include "support/Sandbox.h"

namespace arkwell::gui {
namespace {

namespace col = core::disk_column;

// Fixture for the disk page tests: each test gets two source files, src/a.txt and src/sub/b.txt,
// and a fixed clock, so the name of the archive a run writes is known in advance.
class DiskPages : public test::WindowTest {
 protected:
  void SetUp() override {
    installLanguageFile();
    test::writeFile(dir / "src/a.txt", "alpha");
    test::writeFile(dir / "src/sub/b.txt", "beta");
    // The archive name the tests expect in dest follows from this fixed time; change one and the
    // other must change with it.
    core::setFixedDateTime(QDateTime(QDate(2026, 3, 5), QTime(10, 30)));
  }
  void TearDown() override {
    // Clears the fixed time before the base teardown, so it does not carry over into the tests
    // that run after this one.
    core::setFixedDateTime({});
    WindowTest::TearDown();
  }
  // Joins a path relative to the sandbox folder and returns it as the QString that table cells and
  // file checks use.
  QString path(const char* relative) const { return QString::fromStdString(dir / relative); }
  // One job row under the title line: active, named Docs, source src with mask *.* and subfolders,
  // destination dest, and "-" for the last run.
  void writeJob() {
    writeDataFile("Disk.csv", "Actief,Naam,Bron,Masker,Submappen,Doel,Laatst\r\nY,Docs," + path("src") + ",*.*,Y," +
                                  path("dest") + ",-\r\n");
  }
};

TEST_F(DiskPages, AFreshDataFolderHasNoBlankJob) {
  MainWindow& w = start();
  EXPECT_EQ(w.diskBackupPage()->model()->rowCount(), 0);
  const auto* immediate = w.findChild<ImmediateBackupPage*>();
  ASSERT_NE(immediate, nullptr);
  EXPECT_EQ(immediate->waitingModel()->rowCount(), 0) << "no file waits in a fresh queue";
  w.SaveAllSettings();
  // One CRLF means the file holds the title line and no job row.
  EXPECT_EQ(QString::fromStdString(test::readFile(dataFile("Disk.csv").toStdString())).count("\r\n"), 1)
      << "the title line alone";
  ASSERT_TRUE(w.pageControl()->setCurrentPage(MainWindow::kDiskRestorePage));
  EXPECT_EQ(w.diskRestorePage()->jobList()->count(), 0);
  EXPECT_TRUE(shownMessages().isEmpty());
}

TEST_F(DiskPages, JobCommandsEditTheTableAndTheButtonsFollow) {
  MainWindow& w = start();
  JobTablePage& page = *w.diskBackupPage();
  // Grid rows leave out the table's title row, so grid row n is table row n + 1; after two adds
  // the table has 3 rows and the second job is grid row 1.
  const auto currentRow = [&] { return page.grid()->currentIndex().row(); };
  EXPECT_FALSE(page.fullButton()->isEnabled());
  EXPECT_FALSE(page.removeButton()->isEnabled());
  page.addButton()->click();
  page.addButton()->click();
  const core::Table& jobs = w.data().diskJobs;
  ASSERT_EQ(jobs.rowCount(), 3);
  // The second added job: inactive, named text 111 followed by 2, text 112 as its source, mask
  // *.*, subfolders on, no destination and "-" for the last run.
  EXPECT_EQ(jobs.row(2), QStringList({"N", w.texts()[111] + "2", w.texts()[112], "*.*", "Y", "", "-"}));
  EXPECT_EQ(currentRow(), 1) << "the new job is the current row";
  EXPECT_TRUE(page.removeButton()->isEnabled());
  EXPECT_TRUE(w.SettingsChanged);
  EXPECT_FALSE(page.fullButton()->isEnabled()) << "a new job is inactive";

  page.grid()->setCurrentIndex(page.model()->index(0, col::Name));
  page.allButton()->click();
  EXPECT_EQ(jobs.cell(1, col::Active), "Y");
  EXPECT_EQ(currentRow(), 0) << "All keeps the current row";
  EXPECT_TRUE(page.removeButton()->isEnabled());
  // The destination goes into the data table directly, which the page does not notice, so
  // SetButtons is called by hand to recompute the buttons.
  w.data().diskJobs.setCell(1, col::Destination, path("dest"));
  w.diskJobs()->SetButtons();
  EXPECT_TRUE(page.fullButton()->isEnabled());
  EXPECT_TRUE(page.incrementalButton()->isEnabled());
  page.noneButton()->click();
  EXPECT_EQ(jobs.cell(1, col::Active), "N");
  EXPECT_EQ(currentRow(), 0) << "so does No";
  EXPECT_TRUE(page.removeButton()->isEnabled());

  // One answer per confirmation, used in order: the first Remove is cancelled and the next two go
  // ahead.
  dialogs.askAnswers = {core::kButtonCancel, core::kButtonOk, core::kButtonOk};
  page.removeButton()->click();
  EXPECT_EQ(jobs.rowCount(), 3) << "Cancel keeps the job";
  ASSERT_FALSE(dialogs.calls.empty()) << "Remove asks first";
  // The question is text 87, a space, the job's name and a question mark.
  EXPECT_EQ(dialogs.calls.back().text, w.texts()[87] + " " + w.texts()[111] + "1?");
  page.removeButton()->click();
  ASSERT_EQ(jobs.rowCount(), 2);
  EXPECT_EQ(jobs.cell(1, col::Name), w.texts()[111] + "2");
  EXPECT_EQ(currentRow(), 0) << "the next job takes the removed one's place";
  EXPECT_TRUE(page.removeButton()->isEnabled());
  page.removeButton()->click();
  EXPECT_EQ(jobs.rowCount(), 1);
  // With only the title row left no grid row can be current, so Remove turns off.
  EXPECT_FALSE(page.grid()->currentIndex().isValid()) << "nothing left to be current";
  EXPECT_FALSE(page.removeButton()->isEnabled());
}

// A full run from the button writes the archive, stamps the job's last run, shows a report naming
// the job, and leaves no busy flag set and every page enabled.
TEST_F(DiskPages, TheFullButtonRunsTheJobsAndShowsTheReport) {
  writeJob();
  MainWindow& w = start();
  JobTablePage& page = *w.diskBackupPage();
  page.grid()->setCurrentIndex(page.model()->index(0, col::Name));
  page.fullButton()->click();
  EXPECT_TRUE(QFileInfo::exists(path("dest/20260305-1030.KBU")));
  EXPECT_NE(w.data().diskJobs.cell(1, col::Last), "-");
  EXPECT_EQ(page.grid()->currentIndex().row(), 0) << "the run keeps the current row";
  EXPECT_TRUE(page.removeButton()->isEnabled());
  EXPECT_TRUE(w.reportsPage()->shownText().contains(w.texts()[78] + " Docs"));
  EXPECT_FALSE(w.busy.any());
  EXPECT_TRUE(w.pageControl()->pagesEnabled());
}

// A full run first, then both source files are overwritten, and the select-files dialog keeps only
// a.txt checked, so exactly one file is restored.
TEST_F(DiskPages, RestoreFromTheRestorePage) {
  writeJob();
  MainWindow& w = start();
  w.diskBackupPage()->fullButton()->click();
  test::writeFile(dir / "src/a.txt", "changed");
  test::writeFile(dir / "src/sub/b.txt", "changed");

  ASSERT_TRUE(w.pageControl()->setCurrentPage(MainWindow::kDiskRestorePage));
  DiskRestorePage& page = *w.diskRestorePage();
  ASSERT_EQ(page.jobList()->count(), 1);
  EXPECT_FALSE(page.startButton()->isEnabled());
  // The controller's handlers are called directly here; the mouse path is covered by
  // ClickingTheChosenEntryAgainChoosesItAgain.
  w.diskRestore()->jobChosen(0);
  ASSERT_EQ(page.archiveList()->count(), 1);
  page.archiveList()->setCurrentRow(0);
  w.diskRestore()->archiveChosen();
  EXPECT_TRUE(page.startButton()->isEnabled());
  EXPECT_EQ(page.fileNameValue()->text(), path("dest/20260305-1030.KBU"));
  EXPECT_EQ(page.titleValue()->text(), "Docs (" + w.texts()[89] + ")");

  bool shown = false;
  // showDialog replaces the modal select-files dialog; returning true goes on with the files still
  // checked.
  w.diskRestore()->showDialog = [&](SelectFilesDialog& dialog) {
    shown = true;
    EXPECT_EQ(dialog.totalFiles(), 2);
    // Keep only a.txt.
    for (QTreeWidgetItem* item : dialog.tree()->findItems("b.txt", Qt::MatchExactly | Qt::MatchRecursive)) {
      item->setCheckState(0, Qt::Unchecked);
    }
    dialog.updateCounter();
    return true;
  };
  page.startButton()->click();
  EXPECT_TRUE(shown);
  // Only the checked file comes back from the archive; b.txt keeps the content written after the
  // backup.
  EXPECT_EQ(test::readFile(dir / "src/a.txt"), "alpha");
  EXPECT_EQ(test::readFile(dir / "src/sub/b.txt"), "changed");
  EXPECT_TRUE(w.reportsPage()->shownText().contains(w.texts()[106] + " 1"));
  EXPECT_FALSE(w.busy.diskRestore);
  EXPECT_TRUE(w.pageControl()->pagesEnabled());
}

// A real mouse click at the centre of the item's rectangle, so the list's click handling runs,
// which setCurrentRow alone does not trigger.
void clickEntry(QListWidget& list, int row) {
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(row)).center());
}

TEST_F(DiskPages, ClickingTheChosenEntryAgainChoosesItAgain) {
  // Gone is inactive and its destination does not exist, so each time it is chosen a "Disk not
  // available" message appears; counting those messages shows each click chooses the job again.
  writeDataFile("Disk.csv", "Actief,Naam,Bron,Masker,Submappen,Doel,Laatst\r\nY,Docs," + path("src") + ",*.*,Y," +
                                path("dest") + ",-\r\nN,Gone," + path("src") + ",*.*,Y," + path("nowhere") + ",-\r\n");
  MainWindow& w = start();
  w.diskBackupPage()->fullButton()->click();
  ASSERT_TRUE(w.pageControl()->setCurrentPage(MainWindow::kDiskRestorePage));
  DiskRestorePage& page = *w.diskRestorePage();
  ASSERT_EQ(page.jobList()->count(), 2);
  const auto notAvailable = [&] { return shownMessages().filter("Disk not available").size(); };

  clickEntry(*page.jobList(), 1);
  EXPECT_EQ(notAvailable(), 1) << "a click on another job chooses it once";
  clickEntry(*page.jobList(), 1);
  EXPECT_EQ(notAvailable(), 2) << "a click on the chosen job chooses it again";

  clickEntry(*page.jobList(), 0);
  ASSERT_EQ(page.archiveList()->count(), 1);
  clickEntry(*page.archiveList(), 0);
  ASSERT_TRUE(page.startButton()->isEnabled());
  w.diskRestore()->showDialog = [](SelectFilesDialog&) { return true; };
  page.startButton()->click();
  // After a restore the archive row stays current but Start is off, so only a fresh click on that
  // row turns Start back on.
  EXPECT_FALSE(page.startButton()->isEnabled()) << "after a restore, until an archive is chosen";
  EXPECT_EQ(page.archiveList()->currentRow(), 0);
  clickEntry(*page.archiveList(), 0);
  EXPECT_TRUE(page.startButton()->isEnabled()) << "the archive still selected is chosen by the click";
  EXPECT_EQ(page.fileNameValue()->text(), path("dest/20260305-1030.KBU"));
  EXPECT_EQ(notAvailable(), 2);
}

TEST_F(DiskPages, TheCommandTestButtonsShowTheExitCode) {
  MainWindow& w = start();
  test::writeFile(dir / "cmd/before.sh", "#!/bin/sh\nexit 4\n");
  // Owner read, write and execute, so the command can be run.
  QFile::setPermissions(path("cmd/before.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  w.data().settings.runBefore = path("cmd/before.sh");
  w.data().settings.runAfter = path("gone/after.sh");
  w.testCommand(true);
  w.testCommand(false);
  ASSERT_EQ(shownMessages().size(), 2);
  EXPECT_EQ(shownMessages()[0], "Exitcode = 4");
  // The exit code is -1 when the command cannot start, followed by a line with the reason.
  EXPECT_TRUE(shownMessages()[1].startsWith("Exitcode = -1\n")) << "with the reason naming the folder";
  EXPECT_TRUE(shownMessages()[1].contains(path("gone")));
}

// A command-line batch starts no backup while a restore runs; it rearms its timer and does the
// backup once the restore has ended.
TEST_F(DiskPages, TheCommandLineBatchWaitsForARunningRestore) {
  writeJob();
  MainWindow& w = start({"DF"});
  w.batchRunner().pause = [](int) {};
  // start with arguments arms the timer; stopping it lets the test call the batch itself and then
  // see whether the timer was armed again.
  w.commandLineRunTimer().stop();
  w.setRunBusy(core::RunKind::DiskRestore, true);
  w.runCommandLineBatch();
  EXPECT_FALSE(QFileInfo::exists(path("dest/20260305-1030.KBU"))) << "no run inside another";
  EXPECT_TRUE(w.commandLineRunTimer().isActive()) << "it comes round again";
  w.setRunBusy(core::RunKind::DiskRestore, false);
  w.commandLineRunTimer().stop();
  w.runCommandLineBatch();
  EXPECT_TRUE(QFileInfo::exists(path("dest/20260305-1030.KBU")));
}

TEST_F(DiskPages, AbortWhileTheListIsReadRestoresNothing) {
  writeJob();
  MainWindow& w = start();
  w.diskBackupPage()->fullButton()->click();
  test::writeFile(dir / "src/a.txt", "changed");
  ASSERT_TRUE(w.pageControl()->setCurrentPage(MainWindow::kDiskRestorePage));
  // Rows set without a click, as keyboard selection does, must choose the job and the archive as
  // well.
  w.diskRestorePage()->jobList()->setCurrentRow(0);
  w.diskRestorePage()->archiveList()->setCurrentRow(0);
  ASSERT_TRUE(w.diskRestorePage()->startButton()->isEnabled()) << "chosen with the keyboard as well";
  bool shown = false;
  w.diskRestore()->showDialog = [&](SelectFilesDialog&) {
    shown = true;
    return true;
  };
  // Abort comes in while the list is read (events are pumped there).
  QTimer::singleShot(0, &w, [&] { w.abortRuns(); });
  w.diskRestorePage()->startButton()->click();
  EXPECT_FALSE(shown) << "nothing to choose from after Abort";
  EXPECT_EQ(test::readFile(dir / "src/a.txt"), "changed");
  EXPECT_TRUE(w.pageControl()->pagesEnabled());
  EXPECT_FALSE(w.busy.diskRestore);
  // Job and archive are still chosen, so Start stays available for another attempt.
  EXPECT_TRUE(w.diskRestorePage()->startButton()->isEnabled());
}

// df in lower case works like DF: the run backs up, the window closes by itself, a power-off
// marker file is written, and no dialog is shown.
TEST_F(DiskPages, ACommandLineRunBacksUpClosesAndPowersOff) {
  writeJob();
  // The marker is removed first, so finding it afterwards proves this run wrote it.
  std::remove(test::powerOffMarker().c_str());
  MainWindow& w = start({"df", "SD"});
  w.batchRunner().pause = [](int) {};
  ASSERT_TRUE(w.commandLineRunTimer().isActive());
  w.commandLineRunTimer().stop();
  w.runCommandLineBatch();
  EXPECT_TRUE(QFileInfo::exists(path("dest/20260305-1030.KBU")));
  EXPECT_FALSE(w.isVisible()) << "the window closed by itself";
  EXPECT_TRUE(w.Closing);
  EXPECT_TRUE(test::fileExists(test::powerOffMarker()));
  EXPECT_TRUE(dialogs.calls.empty()) << "no message box in a command-line run";
  EXPECT_NE(test::readFile(dataFile("Disk.csv").toStdString()).find("Mar 2026"), std::string::npos)
      << "the last-run stamp was saved on closing";
}

}  // namespace
}  // namespace arkwell::gui
