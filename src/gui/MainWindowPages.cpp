// Page changes and their guards, help topics, and the toolbar commands that
// the window handles itself.
#include <QAction>

#include "core/SystemInfo.h"
#include "gui/DetailsPanel.h"
#include "gui/DiskJobsController.h"
#include "gui/DiskRestoreController.h"
#include "gui/FtpJobsController.h"
#include "gui/FtpRestoreController.h"
#include "gui/ImmediateBackupController.h"
#include "gui/ImmediateRestoreController.h"
#include "gui/MainWindow.h"
#include "gui/PageControl.h"
#include "gui/SplashDialog.h"
#include "gui/pages/SettingsPage.h"

namespace arkwell::gui {

namespace {

// Shown by the page guards and toolbar commands while an FTP connection is still open.
const QString kDisconnectFirst = QStringLiteral("Please first disconnect from FTP-server.");
const QString kDisconnectBeforeContinuing = QStringLiteral("Please disconnect before continuing");

// Help topic number of each page; 0 leaves the topic as it is.
constexpr int kPageTopics[] = {10, 11, 13, 14, 19, 20, 1, 0, 4};
// Of each settings sub-page, in SettingsPage::SubPage order.
constexpr int kSubPageTopics[SettingsPage::kSubPageCount] = {5, 5, 6, 7, 8, 9, 21, 22, 23};

}  // namespace

// Returns false when no ftpConnected callback is set or it reports no connection; otherwise tells
// the user and returns true, so callers treat true as "stop here".
bool MainWindow::ftpStillConnected(const QString& message) {
  if (!ftpConnected || !ftpConnected()) return false;
  showMessage(core::DialogIcon::Information, message);
  return true;
}

// Leaving a page is refused during any run or open FTP connection; leaving the settings page saves
// all settings before the switch goes on.
bool MainWindow::allowPageChange(int from, int /*to*/) {
  if (busy.any() || ftpStillConnected(kDisconnectFirst)) return false;
  if (from == kSettingsPage) SaveAllSettings();
  return true;
}

void MainWindow::pageChanged(int /*from*/, int to) {
  // An index past kSettingsPage or a zero entry keeps the previous topic; for example, page 0 sets
  // topic 10.
  if (to >= 0 && to <= kSettingsPage && kPageTopics[to] != 0) setHelpTopic(kPageTopics[to]);
  // The progress panel is visible only for pages from kDiskBackupPage through kFtpRestorePage, so
  // this relies on those page indexes being contiguous.
  progress_->setVisible(to >= kDiskBackupPage && to <= kFtpRestorePage);
  // Each controller is checked for null before its buttons or contents are refreshed on arrival.
  if (to == kDiskBackupPage && diskJobs_) diskJobs_->SetButtons();
  if (to == kFtpBackupPage && ftpJobs_) ftpJobs_->SetFTPButtons();
  if (to == kFtpRestorePage && ftpRestore_) ftpRestore_->pageShown();
  if (to == kDiskRestorePage && diskRestore_) diskRestore_->pageShown();
  if (to == kImmediateBackupPage && immediateJobs_) immediateJobs_->SetIBButtons();
  if (to == kImmediateRestorePage && immediateRestore_) immediateRestore_->pageShown();
}

// Guarded like a page change, but nothing is saved.
bool MainWindow::allowSubPageChange(int /*from*/, int /*to*/) {
  return !busy.any() && !ftpStillConnected(kDisconnectBeforeContinuing);
}

void MainWindow::subPageChanged(int index) {
  // An out-of-range index keeps the topic; index 2 sets topic 6.
  if (index >= 0 && index < SettingsPage::kSubPageCount) setHelpTopic(kSubPageTopics[index]);
}

void MainWindow::setHelpTopic(int number) {
  // Stores the topic's text, which openHelp sends along with the current help file path.
  CurrentHelpTopic = texts_.helpTopic(number);
}

void MainWindow::openHelp(bool changeFile) {
  emit helpRequested(texts_.HelpFilePath, CurrentHelpTopic, changeFile);
}

void MainWindow::actOptions() {
  if (!ftpStillConnected(kDisconnectFirst)) pages_->setCurrentPage(kSettingsPage);
}

void MainWindow::actShowDetails() {
  // The new visibility is copied into the settings so that saving keeps it.
  details_->setVisible(!details_->isVisible());
  data_.settings.detailsVisible = details_->isVisible();
}

void MainWindow::actUpdate() {
  if (ftpStillConnected(kDisconnectFirst)) return;
  const core::Settings& s = data_.settings;
  // A value of 0 refuses the update with a message; 2 passes the proxy values, and any other value
  // passes empty ones.
  if (s.internetAccess == 0) {
    showMessage(core::DialogIcon::Information, texts_[278]);
    return;
  }
  if (s.internetAccess == 2) {
    emit updateRequested(s.proxyServer, s.proxyUserId, s.proxyPassword);
  } else {
    emit updateRequested({}, {}, {});
  }
}

void MainWindow::ActShowInfo() {
  SplashDialog info(SplashDialog::Use::Information, this);
  info.exec();
}

}  // namespace arkwell::gui
