// Closing: the confirmation, the wait for a busy run, the last save.
#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>

#include "core/ProfileFile.h"
#include "core/RunHost.h"
#include "gui/TrayIcon.h"
#include "gui/WindowTestSupport.h"

namespace arkwell::gui {
namespace {

using test::WindowTest;

// With no agent, a close with changed settings writes them to arkwellbackup.cfg at once and opens
// no dialog. diskMaxDays lands under Backups/MaxTijd.
TEST_F(WindowTest, CloseWithChangedSettingsAndNoAgentSavesWithoutAQuestion) {
  MainWindow& w = start();
  w.data().settings.diskMaxDays = 55;
  w.setSettingsChanged(true);
  EXPECT_FALSE(w.findChild<QLabel*>("Label62")->isVisible()) << "no agent, so no marker about one";
  EXPECT_TRUE(w.close());
  EXPECT_TRUE(dialogs.calls.empty());
  // The default of -1 tells a missing key apart from the saved 55.
  EXPECT_EQ(core::ProfileFile(dataFile("arkwellbackup.cfg")).readInteger("Backups", "MaxTijd", -1), 55);
}

TEST_F(WindowTest, CloseWaitsForABusyRunThenSavesTheWaitingFiles) {
  MainWindow& w = start();
  bool finalBackupRan = false;
  // Starts true, so the last check fails both when the hook never ran and when it ran while busy.
  bool busyWhenItRan = true;
  w.finalImmediateBackup = [&] {
    finalBackupRan = true;
    busyWhenItRan = w.busy.any();
  };
  QSignalSpy closed(&w, &MainWindow::closed);
  w.setRunBusy(core::RunKind::FtpRun, true);
  // close() returns false while a run is busy and leaves the window shown. The close then finishes
  // by itself when the run ends, emitting closed.
  EXPECT_FALSE(w.close()) << "the run goes on; the close waits for it";
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(finalBackupRan);
  // The run ends from the event loop while closed.wait() spins it, as a real run's end would.
  QTimer::singleShot(50, &w, [&] { w.setRunBusy(core::RunKind::FtpRun, false); });
  ASSERT_TRUE(closed.wait(5000));
  EXPECT_TRUE(finalBackupRan);
  EXPECT_FALSE(busyWhenItRan) << "the run ended before the last immediate backup";
}

TEST_F(WindowTest, ARunStillGoingAfterTheWaitIsStopped) {
  MainWindow& w = start();
  w.setRunBusy(core::RunKind::DiskRun, true);
  w.runControl().RunFlag = true;
  EXPECT_FALSE(w.close());
  // The wait of 30 seconds is cut short here: its end stops the run.
  w.abortRuns();
  EXPECT_FALSE(w.runControl().RunFlag);
  QSignalSpy closed(&w, &MainWindow::closed);
  w.setRunBusy(core::RunKind::DiskRun, false);
  ASSERT_TRUE(closed.wait(5000));
}

TEST_F(WindowTest, ExitFromTheTrayEndsTheProgramEvenWhenHidden) {
  MainWindow& w = start();
  QSignalSpy closed(&w, &MainWindow::closed);
  w.hide();
  w.trayIcon()->menu()->findChild<QAction*>("trayExit")->trigger();
  // Triggering the tray's Exit also stops the schedule timer and sets Closing.
  EXPECT_EQ(closed.count(), 1) << "the program ends on this signal, not on the last visible window";
  EXPECT_FALSE(w.scheduleTimer().isActive());
  EXPECT_TRUE(w.Closing);
}

TEST_F(WindowTest, AWindowNeverShownSavesNothingOnClose) {
  // Passing false keeps the window unshown. The cfg is removed so that any save on close would
  // make it reappear.
  start({}, false);
  QFile::remove(dataFile("arkwellbackup.cfg"));
  window->close();
  EXPECT_FALSE(QFileInfo::exists(dataFile("arkwellbackup.cfg")));
}

}  // namespace
}  // namespace arkwell::gui
