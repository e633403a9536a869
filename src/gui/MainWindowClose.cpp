// Closing: the close query (confirmation, the wait for a busy run, the last
// immediate backup), the close handler (settings saved), the tray.
#include <QApplication>
#include <QCloseEvent>
#include <QSystemTrayIcon>
#include <QTimer>
#include <csignal>
#include <cstdio>

#include "gui/AgentController.h"
#include "gui/MainWindow.h"
#include "gui/TrayIcon.h"

namespace arkwell::gui {

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!closeAllowed_ && !closeQuery()) {
    if (!closePending_) Closing = startupFailed_;
    event->ignore();
    return;
  }
  closeAllowed_ = true;
  closeHandler();
  event->accept();
}

bool MainWindow::closeQuery() {
  if (!closeConfirmed_) {
    // The question is about the agent not having the settings yet; without
    // one, the close simply saves them.
    if (SettingsChanged && AgentInstalled &&
        dialogs_.ask(core::DialogIcon::Question,
                     QStringLiteral("Instellingen gewijzigd. Service is nog NIET herstart. Doorgaan?"),
                     core::kButtonOk | core::kButtonCancel) != core::kButtonOk) {
      return false;
    }
    closeConfirmed_ = true;
  }
  if (!AgentInstalled && (busy.any() || (batchRunning_ && !batchCloses_))) {
    // A run is pumping events right now, so waiting here would hold it up:
    // the close comes back when the run (or the batch of runs, whose report
    // and outcome come after its runs) has ended, and a run still going
    // after the wait is stopped at its next block.
    closePending_ = true;
    if (!closeWaitTimer_.isActive()) closeWaitTimer_.start();
    return false;
  }
  closeWaitTimer_.stop();
  if (!AgentInstalled && finalImmediateBackup) finalImmediateBackup();
  return true;
}

void MainWindow::closeBySignal(int signalNumber) {
  // Nobody is there to answer at a logout: no question, the work is kept.
  if (terminationSignal_ == 0) terminationSignal_ = signalNumber;
  closeConfirmed_ = true;
  CommandLineMode = true;
  closeByCommand();
}

QString MainWindow::terminationSignalName() const {
  switch (terminationSignal_) {
    case SIGTERM: return QStringLiteral("SIGTERM");
    case SIGINT: return QStringLiteral("SIGINT");
    case SIGHUP: return QStringLiteral("SIGHUP");
    default: return QStringLiteral("signal %1").arg(terminationSignal_);
  }
}

void MainWindow::closeByCommand() {
  Closing = true;
  close();
}

void MainWindow::closeHandler() {
  if (AutoRun && !commandLineDone_) {
    // Closed (or ended by a signal) before the requested backups ran: no success.
    exitCode_ = 1;
    core::sayOutcome(terminationSignal_ != 0
                         ? terminationSignalName() +
                               QStringLiteral(" ended the program before the requested backups ran")
                         : QStringLiteral("the window was closed before the requested backups ran"));
  }
  for (QTimer* timer : {&commandLineRunTimer_, &scheduleTimer_, &immediateTimer_, &agentStatusTimer_}) timer->stop();
  immediate_.DestroyDirMonitors();
  if (shown) SaveAllSettings();
  if (releaseAgentAtClose) agent_->remove();
  if (tray_) tray_->setVisible(false);
  emit closed();
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Hidden to the tray only where there is a tray to bring it back from.
  if (event->type() == QEvent::WindowStateChange && isMinimized() && QSystemTrayIcon::isSystemTrayAvailable()) {
    QTimer::singleShot(0, this, &QWidget::hide);
  }
}

void MainWindow::bringToFront() {
  showNormal();
  raise();
  activateWindow();
}

void MainWindow::showMessage(core::DialogIcon icon, const QString& text) {
  // Runs from the command line show no message boxes; the text still goes somewhere.
  if (CommandLineMode) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return;
  }
  dialogs_.show(icon, text);
}

}  // namespace arkwell::gui
