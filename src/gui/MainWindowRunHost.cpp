// The window as run host: details, progress, status panes, the run lock and
// the end of a run report.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "core/Clock.h"
#include "core/CoreError.h"
#include "core/RunAndWait.h"
#include "gui/DetailsPanel.h"
#include "gui/MainWindow.h"
#include "gui/PageControl.h"
#include "gui/RunDisplay.h"
#include "gui/TrayIcon.h"
#include "gui/pages/JobTablePage.h"
#include "gui/pages/ReportsPage.h"
#include "gui/pages/SettingsPage.h"
#include "gui/settings/DiskSettingsPage.h"
#include "report/ReportFinisher.h"

namespace arkwell::gui {

void MainWindow::setDetail(core::DetailField field, const QString& value) {
  display_->setDetail(field, value);
}

void MainWindow::setProgress(int overallPercent, int detailPercent) {
  display_->setProgress(overallPercent, detailPercent);
}

void MainWindow::setStatusPane(int pane, const QString& text) {
  display_->setStatusPane(pane, text);
}

void MainWindow::pumpMessages() {
  display_->pump();
}

void MainWindow::lockRun() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  pages_->setTabsEnabled(false);
  pages_->setPagesEnabled(false);
  setAbortEnabled(true);
  display_->refresh();
  QCoreApplication::processEvents();
}

void MainWindow::releaseRun() {
  if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  pages_->setTabsEnabled(true);
  setAbortEnabled(false);
  pages_->setPagesEnabled(true);
  display_->refresh();
  QCoreApplication::processEvents();
}

void MainWindow::setAbortEnabled(bool enabled) {
  progress_->abortButton()->setEnabled(enabled);
}

namespace {

// The flag of a kind of run, writable or not as the flags are.
template <typename Flags>
auto& busyFlag(Flags& busy, core::RunKind kind) {
  switch (kind) {
    case core::RunKind::DiskRun: return busy.diskRun;
    case core::RunKind::DiskRestore: return busy.diskRestore;
    case core::RunKind::FtpRun: return busy.ftpRun;
    case core::RunKind::FtpListing: return busy.ftpListing;
    case core::RunKind::ImmediateRun: break;
  }
  return busy.immediateRun;
}

}  // namespace

void MainWindow::setRunBusy(core::RunKind kind, bool isBusy) {
  busyFlag(busy, kind) = isBusy;
  // A close that waited for this run goes on once the run has returned.
  if (closePending_ && !busy.any()) closeWhenFree();
}

bool MainWindow::runBusy(core::RunKind kind) const {
  return busyFlag(busy, kind);
}

void MainWindow::startRunAnimation(const QString& hint) {
  tray_->startAnimation(hint);
}

void MainWindow::stopRunAnimation() {
  tray_->stopAnimation();
}

void MainWindow::diskArchivesChanged() {
  emit diskArchivesUpdated();
}

void MainWindow::startDiskBackup(bool full) {
  diskRun_.runWithReport(full);
  diskPage_->model()->reload();
}

void MainWindow::startFtpBackup(bool full) {
  ftpRun_.runWithReport(full);
  ftpPage_->model()->reload();
}

void MainWindow::runCommandLineBatch() {
  // Not in the middle of another run: try again when the timer comes round.
  if (runInProgress()) {
    commandLineRunTimer_.start();
    return;
  }
  runBatch(requests, AutoRun, [this](const schedule::BatchOutcome& outcome) { commandLineFinished(outcome); });
}

void MainWindow::runBatch(const core::RunRequests& batch, bool autoRun,
                          const std::function<void(const schedule::BatchOutcome&)>& finished) {
  batchRunning_ = true;
  runner_.finished = finished;
  runner_.powerOffFailed = [this, autoRun](const QString& error) {
    core::sayOutcome(error);
    if (autoRun) exitCode_ = 1;
  };
  runner_.Timer1Timer(batch, autoRun, Closing);
  runner_.finished = nullptr;
  runner_.powerOffFailed = nullptr;
  batchRunning_ = false;
  diskPage_->model()->reload();
  ftpPage_->model()->reload();
  if (closePending_) closeWhenFree();
}

void MainWindow::closeWhenFree() {
  QTimer::singleShot(0, this, [this] {
    // Not twice: the batch may have closed the window itself meanwhile.
    if (!closeAllowed_) close();
  });
}

bool MainWindow::runInProgress() const {
  // A run's report is still open after its busy flag is down (it is ended
  // and saved last): a batch started then would take it over.
  // The FTP client in use (a connection test, the restore page) is taken too.
  return busy.any() || batchRunning_ || report_.isOpen() || ftpClient_.busy() || ftpClient_.connected();
}

void MainWindow::commandLineFinished(const schedule::BatchOutcome& outcome) {
  if (!AutoRun) return;
  commandLineDone_ = true;
  schedule::BatchOutcome all = outcome;
  all.failures = startupProblems_ + all.failures;
  exitCode_ = all.exitCode();
  if (terminationSignal_ != 0) {
    // Said before the outcome, whose line stays the last one.
    core::sayOutcome(terminationSignalName() +
                     (closeWaitEnded_
                          ? QStringLiteral(" came while the requested backups ran; the backup still running "
                                           "%1 s later was stopped, and the program ended")
                                .arg(kCloseWaitMs / 1000)
                          : QStringLiteral(" came while the requested backups ran; the program ended once "
                                           "the backup in progress had finished")));
  }
  if (exitCode_ != 0) core::sayOutcome(all.summary());
}

void MainWindow::handOver(const QStringList& arguments, HandOverAnswer answer) {
  const core::CommandLine line = core::parseCommandLine(arguments.mid(1));
  if (!line.autoRun()) {
    bringToFront();
    if (answer) answer(0, QString());
    return;
  }
  handedOver_.append({line.requests, std::move(answer)});
  handOverTimer_.start(0);
}

void MainWindow::runHandedOver() {
  if (handedOver_.isEmpty()) return;
  // After the run or batch in progress (this may be called from inside one).
  if (runInProgress() || closeAllowed_ || closePending_) {
    handOverTimer_.start(kHandOverRetryMs);
    return;
  }
  const HandedOver next = handedOver_.takeFirst();
  const bool wasCommandLine = CommandLineMode;
  // Whoever started it is not at this window: nothing may wait for a click.
  CommandLineMode = true;
  runBatch(next.requests, false, [&next](const schedule::BatchOutcome& outcome) {
    if (next.answer) next.answer(outcome.exitCode(), outcome.succeeded() ? QString() : outcome.summary());
  });
  CommandLineMode = wasCommandLine;
  if (!handedOver_.isEmpty()) handOverTimer_.start(0);
}

void MainWindow::testCommand(bool before) {
  DiskSettingsPage* page = settingsPage_->diskPage();
  QLabel* running = before ? page->runBeforeRunningLabel() : page->runAfterRunningLabel();
  const QString command = (before ? data_.settings.runBefore : data_.settings.runAfter).trimmed();
  running->show();
  if (before) QApplication::setOverrideCursor(Qt::WaitCursor);
  int exitCode = -1;
  QString reason;
  try {
    // Shown normally when testing the command before, hidden for the one after.
    exitCode =
        core::RunAndWait(command, core::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")), before ? 1 : 0);
  } catch (const core::CoreError& e) {
    reason = QLatin1Char('\n') + e.message();
  }
  if (before) QApplication::restoreOverrideCursor();
  showMessage(core::DialogIcon::Information, QStringLiteral("Exitcode = %1").arg(exitCode) + reason);
  running->hide();
}

void MainWindow::abortRuns() {
  diskRun_.abort();
  if (busy.ftpRun) ftpRun_.abort();
  if (busy.ftpListing) ftpRestoreRun_.abort();
  // The restore page's steps (connect, listings) wait in the client too.
  if (ftpClient_.busy()) ftpClient_.abort();
}

core::ReportEnd MainWindow::EndReport() {
  if (!report_.isOpen()) return {};
  lockRun();
  struct Release {
    MainWindow* window;
    ~Release() { window->releaseRun(); }
  } release{this};
  const report::FinishedReport finished = report::finishReport(
      report_, report::reportOptions(data_.settings, texts_[86]), core::currentDateTime(), sendReportMail);
  reportsPage_->showReport(finished.lines, finished.fileName);
  core::ReportEnd end{finished.savedPath, QString()};
  if (!finished.saveError.isEmpty()) {
    end.saveError = texts_[386] + QLatin1Char(' ') + finished.saveError;
    showMessage(core::DialogIcon::Error, end.saveError);
  }
  return end;
}

}  // namespace arkwell::gui
