// Mail from the window: the run report at the end of every run (when the
// settings ask for it) and the test mail of the settings page. The status
// pane follows the exchange.
#include <QLabel>
#include <QPushButton>

#include "core/Clock.h"
#include "gui/MainWindow.h"
#include "gui/WaitCursor.h"
#include "gui/pages/SettingsPage.h"
#include "gui/settings/ReportSettingsPage.h"
#include "report/MailSender.h"

namespace arkwell::gui {

void MainWindow::mailStatus(const QString& message) {
  statusPanes_[kMailPane]->setText(message == report::MailSender::kDisconnected ? texts_[256] : message);
}

void MainWindow::buildMail() {
  sendReportMail = [this](const QStringList& lines) {
    report::sendReportMail(
        data_.settings, lines, core::currentDateTime(), [this] { pumpMessages(); },
        [this](const QString& message) { mailStatus(message); });
  };
  connect(settingsPage_->reportPage(), &ReportSettingsPage::sendTestMailRequested, this, &MainWindow::sendTestMail);
}

void MainWindow::sendTestMail() {
  ReportSettingsPage& page = *settingsPage_->reportPage();
  // Events run while it waits: a second click must not start a second mail.
  page.testMailButton()->setEnabled(false);
  page.mailStatusLabel()->setText(texts_[125]);
  QString failure;
  try {
    const WaitCursor wait;
    report::sendTestMail(
        data_.settings, texts_[126], core::currentDateTime(), [this] { pumpMessages(); },
        [this](const QString& message) { mailStatus(message); });
  } catch (const report::MailError& e) {
    failure = e.message();
  }
  if (!failure.isEmpty()) showMessage(core::DialogIcon::Error, failure);
  page.mailStatusLabel()->setText(failure.isEmpty() ? texts_[127] : texts_[128]);
  page.testMailButton()->setEnabled(true);
}

}  // namespace arkwell::gui
