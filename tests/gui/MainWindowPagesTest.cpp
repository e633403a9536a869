// Page changes and their guards, help topics, the run lock.
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "core/ProfileFile.h"
#include "ftp/LocalFtpServer.h"
#include "gui/DetailsPanel.h"
#include "gui/PageControl.h"
#include "gui/WindowTestSupport.h"
#include "gui/pages/FtpRestorePage.h"
#include "gui/pages/SettingsPage.h"

namespace arkwell::gui {
namespace {

using test::WindowTest;

// Each page sets CurrentHelpTopic to its own topic, and the progress panel shows only for the disk
// and FTP pages.
TEST_F(WindowTest, PageChangesFollowHelpTopicsAndShowProgressOnlyForDiskAndFtp) {
  installLanguageFile();
  MainWindow& w = start();
  struct Case {
    int page;
    int topic;
    bool progressVisible;
  };
  // The order goes from shown to hidden pages and back again, so the panel is checked changing
  // both ways.
  const Case cases[] = {
      {MainWindow::kFtpBackupPage, 13, true},         {MainWindow::kDiskRestorePage, 11, true},
      {MainWindow::kReportsPage, 1, false},           {MainWindow::kImmediateBackupPage, 19, false},
      {MainWindow::kImmediateRestorePage, 20, false}, {MainWindow::kFtpRestorePage, 14, true},
      {MainWindow::kDiskBackupPage, 10, true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(w.pageControl()->setCurrentPage(c.page));
    EXPECT_EQ(w.CurrentHelpTopic, w.texts().helpTopic(c.topic)) << c.page;
    // isVisibleTo(&w) checks against the window, so the result does not depend on whether the
    // window itself is on screen.
    EXPECT_EQ(w.progressPanel()->isVisibleTo(&w), c.progressVisible) << c.page;
  }
  const QString before = w.CurrentHelpTopic;
  w.pageControl()->setCurrentPage(MainWindow::kNotesPage);
  EXPECT_EQ(w.CurrentHelpTopic, before) << "the notes page keeps the topic";

  // The options action opens the settings page with topic 4. Picking the scheduler sub-page
  // changes the topic to 23.
  w.action("actOptions")->trigger();
  EXPECT_EQ(w.pageControl()->currentPage(), MainWindow::kSettingsPage);
  EXPECT_EQ(w.CurrentHelpTopic, w.texts().helpTopic(4));
  w.settingsPage()->setCurrentSubPage(SettingsPage::kScheduler);
  EXPECT_EQ(w.CurrentHelpTopic, w.texts().helpTopic(23));
  EXPECT_FALSE(w.CurrentHelpTopic.isEmpty());

  QSignalSpy help(&w, &MainWindow::helpRequested);
  w.activateWindow();
  // F1 only reaches the window once it is active, so the test waits for that before sending the
  // key.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  // The key goes to the focused widget when there is one, as a real key press would.
  QTest::keyClick(w.focusWidget() ? w.focusWidget() : &w, Qt::Key_F1);
  ASSERT_EQ(help.count(), 1);
  // The second argument of helpRequested is the topic and the third is the flag checked below; it
  // is false for F1.
  EXPECT_EQ(help.at(0).at(1).toString(), w.texts().helpTopic(23));
  EXPECT_FALSE(help.at(0).at(2).toBool()) << "sent as F1, not as the toolbar's help";
}

TEST_F(WindowTest, PageChangeGuards) {
  MainWindow& w = start();
  w.busy.diskRun = true;
  EXPECT_FALSE(w.pageControl()->setCurrentPage(MainWindow::kReportsPage));
  // Setting the tab bar's index directly mimics a click. The window must refuse it and move the
  // tab back, so the tab bar and the page stay in step.
  w.pageControl()->tabBar()->setCurrentIndex(MainWindow::kReportsPage);  // as a click would
  EXPECT_EQ(w.pageControl()->currentPage(), MainWindow::kDiskBackupPage);
  EXPECT_EQ(w.pageControl()->tabBar()->currentIndex(), MainWindow::kDiskBackupPage) << "the tab goes back";
  w.busy.diskRun = false;

  bool connected = true;
  // The hook reads connected by reference, so the test can flip the FTP state between steps
  // without replacing it.
  w.ftpConnected = [&] { return connected; };
  EXPECT_FALSE(w.pageControl()->setCurrentPage(MainWindow::kReportsPage));
  EXPECT_EQ(shownMessages().value(0), "Please first disconnect from FTP-server.");
  w.action("actOptions")->trigger();
  // The options action passes through the same guard and is refused as well.
  EXPECT_NE(w.pageControl()->currentPage(), MainWindow::kSettingsPage);
  connected = false;

  // Leaving the settings page saves everything.
  w.action("actOptions")->trigger();
  ASSERT_EQ(w.pageControl()->currentPage(), MainWindow::kSettingsPage);
  connected = true;
  // Sub-page changes inside settings are guarded too, with their own message.
  w.settingsPage()->setCurrentSubPage(SettingsPage::kReports);
  // The first sub-page there is: without services the agent's is hidden.
  EXPECT_EQ(w.settingsPage()->currentSubPage(), SettingsPage::kDisk);
  EXPECT_EQ(shownMessages().last(), "Please disconnect before continuing");
  connected = false;
  w.data().settings.diskMaxDays = 77;
  // Leaving the settings page writes the cfg, so MaxTijd holds 77 straight after the page change.
  ASSERT_TRUE(w.pageControl()->setCurrentPage(MainWindow::kDiskBackupPage));
  EXPECT_EQ(core::ProfileFile(dataFile("arkwellbackup.cfg")).readInteger("Backups", "MaxTijd", -1), 77);
}

TEST_F(WindowTest, RunLockDisablesThePagesAndEnablesAbort) {
  MainWindow& w = start();
  QPushButton* abort = w.progressPanel()->abortButton();
  EXPECT_FALSE(abort->isEnabled());
  // lockRun() disables every tabbed page and its tab and enables Abort, but leaves the details
  // panel enabled; releaseRun() undoes this.
  w.lockRun();
  EXPECT_FALSE(w.pageControl()->pagesEnabled());
  EXPECT_TRUE(w.detailsPanel()->isEnabled()) << "the run's details stay readable";
  for (int tab = 0; tab < MainWindow::kTabbedPages; ++tab) {
    EXPECT_FALSE(w.pageControl()->tabBar()->isTabEnabled(tab)) << tab;
  }
  EXPECT_TRUE(abort->isEnabled());
  w.releaseRun();
  EXPECT_TRUE(w.pageControl()->pagesEnabled());
  EXPECT_TRUE(w.pageControl()->tabBar()->isTabEnabled(MainWindow::kNotesPage));
  EXPECT_FALSE(abort->isEnabled());
}

// setDetail() and setProgress() do not paint at once. The panels catch up on a timer, so the test
// waits up to five seconds for the first value before checking the rest.
TEST_F(WindowTest, RunHostFillsTheDetailsAndTheDetailsActionToggles) {
  MainWindow& w = start();
  w.setDetail(core::DetailField::ToFrom, "Disk");
  w.setDetail(core::DetailField::Result, "Backup finished");
  w.setProgress(40, 75);
  // Shown at the display's steady rate, not at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.detailsPanel()->value(core::DetailField::ToFrom) == "Disk"; }, 5000));
  // A field that was never set shows "-".
  EXPECT_EQ(w.detailsPanel()->value(core::DetailField::TotalFiles), "-");
  // The Result detail goes to the progress panel, not the details panel.
  EXPECT_EQ(w.progressPanel()->result(), "Backup finished");
  EXPECT_EQ(w.progressPanel()->overallProgress()->value(), 40);
  // setProgress() sends its first value to the overall bar and its second to the job bar.
  EXPECT_EQ(w.detailsPanel()->jobProgress()->value(), 75);

  const bool visible = w.detailsPanel()->isVisibleTo(&w);
  // The action flips the panel's visibility and stores the new state in settings.detailsVisible.
  w.action("ActShowDetails")->trigger();
  EXPECT_NE(w.detailsPanel()->isVisibleTo(&w), visible);
  EXPECT_EQ(w.data().settings.detailsVisible, !visible);
}

// A run hands its values over per file and per block; the window takes the
// last of each, and lets events (Abort) through while the run goes on.
TEST_F(WindowTest, ARunsValuesAreShownAtTheirLastStateAndEventsGetThrough) {
  MainWindow& w = start();
  w.lockRun();
  // 5000 per-file updates, each followed by pumpMessages(), mimic a run's calls. Only the last one
  // is checked after the release.
  for (int file = 1; file <= 5000; ++file) {
    w.setDetail(core::DetailField::CurrentFile, QStringLiteral("file%1.txt").arg(file));
    w.setStatusPane(0, QStringLiteral("File # %1").arg(file));
    w.pumpMessages();
  }
  bool heard = false;
  // A zero-delay timer is handled only if pumpMessages() processes queued events. The loop below
  // gives it up to five seconds.
  QTimer::singleShot(0, &w, [&] { heard = true; });
  QElapsedTimer waited;
  waited.start();
  while (!heard && waited.elapsed() < 5000) w.pumpMessages();
  EXPECT_TRUE(heard) << "an event posted during a run is handled by the run's pumping";
  w.releaseRun();
  EXPECT_EQ(w.detailsPanel()->value(core::DetailField::CurrentFile), "file5000.txt");
  EXPECT_EQ(w.statusPane(0)->text(), "File # 5000");
}

// With internetAccess at 0, the update action shows language text 278 and emits nothing. With a
// non-zero value it emits updateRequested with the proxy as its first argument.
TEST_F(WindowTest, UpdateNeedsInternetAccess) {
  installLanguageFile();
  MainWindow& w = start();
  QSignalSpy update(&w, &MainWindow::updateRequested);
  w.data().settings.internetAccess = 0;
  w.action("ActUpdate")->trigger();
  EXPECT_EQ(update.count(), 0);
  EXPECT_EQ(shownMessages().value(0), w.texts()[278]);
  w.data().settings.internetAccess = 2;
  w.data().settings.proxyServer = "proxy:3128";
  w.action("ActUpdate")->trigger();
  ASSERT_EQ(update.count(), 1);
  EXPECT_EQ(update.at(0).at(0).toString(), "proxy:3128");
}

// The window's own FTP restore page: it offers the usable servers when shown,
// connects through the shared client, and no page can be left until the
// connection is closed.
TEST_F(WindowTest, TheFtpRestorePageKeepsTheWindowOnItWhileConnected) {
  // The server's root holds base/Docs, matching the folder named base in the entry set below.
  QDir().mkpath(QString::fromStdString(dir / "server/base/Docs"));
  test::LocalFtpServer server(QString::fromStdString(dir / "server"));
  MainWindow& w = start();
  w.data().settings.ftpServers[2] = {"Local NAS",
                                     "127.0.0.1",
                                     "base",
                                     true,
                                     true,
                                     test::LocalFtpServer::kPassword,
                                     QString::number(server.port()),
                                     test::LocalFtpServer::kUser,
                                     false};
  ASSERT_TRUE(w.pageControl()->setCurrentPage(MainWindow::kFtpRestorePage));
  FtpRestorePage* page = w.ftpRestorePage();
  // Showing the page fills the server list, and this entry is the only one listed, shown by its
  // name.
  ASSERT_EQ(page->serverList()->count(), 1);
  EXPECT_EQ(page->serverList()->item(0)->text(), "Local NAS");
  page->serverList()->setCurrentRow(0);
  // Connecting goes through the window's shared ftpClient(), which is why that client is checked
  // after the second click.
  QTest::mouseClick(page->connectButton(), Qt::LeftButton);
  EXPECT_EQ(page->serverStatusValue()->text(), "Local NAS  connected!");
  EXPECT_EQ(page->connectButton()->text(), "Disconnect");
  // While connected, page changes are refused with the FTP message.
  EXPECT_FALSE(w.pageControl()->setCurrentPage(MainWindow::kDiskBackupPage));
  EXPECT_EQ(shownMessages().value(0), "Please first disconnect from FTP-server.");
  QTest::mouseClick(page->connectButton(), Qt::LeftButton);
  EXPECT_FALSE(w.ftpClient().connected());
  // Once the second click has disconnected, leaving the page is allowed again.
  EXPECT_TRUE(w.pageControl()->setCurrentPage(MainWindow::kDiskBackupPage));
}

}  // namespace
}  // namespace arkwell::gui
