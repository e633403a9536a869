/*
 * Keeps the restore-from-FTP page in step with an `FtpRestoreRun`. Each user step (connect, choose
 * a job folder, choose a set) calls the run, then `showState` copies the run's state back into the
 * labels and lists. Jobs and sets are chosen only by a click or by Return, Enter or Space through
 * the event filter, never by `currentRowChanged`. `stepBusy_` rejects a step while another waits
 * on the server, and `stepAllowed` also refuses while an FTP backup runs. Start fills the
 * selection dialog with the offered files and hands the choice to the run.
 */
#include "gui/FtpRestoreController.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>

#include "gui/SelectFilesDialog.h"
#include "gui/pages/FtpRestorePage.h"

namespace arkwell::gui {

namespace {

QStringList items(const QListWidget& list) {
  QStringList result;
  // Texts in list order, so `showItems` can compare them with the wanted entries.
  for (int i = 0; i < list.count(); ++i) result << list.item(i)->text();
  return result;
}

// Refills only when the entries differ, so a list keeps its scroll position
// while the user works further to the right.
void showItems(QListWidget& list, const QStringList& entries) {
  // Blocked before any change so `clear` and `addItems` emit nothing.
  const QSignalBlocker block(&list);
  // The comparison is ordered: the same entries in another order still refill.
  if (items(list) == entries) return;
  list.clear();
  list.addItems(entries);
}

void selectEntry(QListWidget& list, const QString& text) {
  const QSignalBlocker block(&list);
  // An empty text matches nothing, so an empty job folder or set name leaves no entry current.
  const QList<QListWidgetItem*> found =
      text.isEmpty() ? QList<QListWidgetItem*>() : list.findItems(text, Qt::MatchExactly);
  if (found.isEmpty()) {
    // No match, for example after a refill without the chosen entry, leaves no current row and no
    // selection.
    list.setCurrentRow(-1);
    list.clearSelection();
  } else {
    list.setCurrentItem(found.first());
  }
}

}  // namespace

FtpRestoreController::FtpRestoreController(FtpRestorePage& page, SelectFilesDialog& dialog, core::RunHost& host,
                                           ftp::FtpRestoreRun& run, std::function<bool()> connected, QObject* parent)
    : QObject(parent), page_(page), dialog_(dialog), host_(host), run_(run), connected_(std::move(connected)) {
  showDialog = [](SelectFilesDialog& d) { return d.exec() == QDialog::Accepted; };
  // Choosing a server only enables Connect; nothing is asked of the server until Connect is
  // clicked.
  connect(page_.serverList(), &QListWidget::currentRowChanged, this, &FtpRestoreController::serverChosen);
  connect(page_.connectButton(), &QPushButton::clicked, this, &FtpRestoreController::connectClicked);
  connect(page_.startButton(), &QPushButton::clicked, this, &FtpRestoreController::start);
  // Only the user chooses a job or a set, by a click or by Return or Space
  // on the current entry: Qt also moves the current row by itself (a list
  // that gets the focus back takes its first entry), and every choice asks
  // the server.
  connect(page_.backupList(), &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { jobChosen(page_.backupList()->row(item)); });
  connect(page_.dateList(), &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { setChosen(page_.dateList()->row(item)); });
  // Key presses go to the focused list itself, so the filters sit on the lists and not on their
  // viewports.
  page_.backupList()->installEventFilter(this);
  page_.dateList()->installEventFilter(this);
  page_.startButton()->setEnabled(false);
  page_.connectButton()->setEnabled(false);
}

bool FtpRestoreController::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
      if (watched == page_.backupList()) {
        jobChosen(page_.backupList()->currentRow());
        // Consumed, so the list does not also handle the key.
        return true;
      }
      if (watched == page_.dateList()) {
        setChosen(page_.dateList()->currentRow());
        return true;
      }
    }
  }
  return QObject::eventFilter(watched, event);
}

void FtpRestoreController::pageShown() {
  // A chosen server means a session is under way; the page keeps its lists and labels.
  if (page_.serverList()->currentRow() >= 0) return;
  const QSignalBlocker blockServers(page_.serverList());
  const QSignalBlocker blockJobs(page_.backupList());
  const QSignalBlocker blockSets(page_.dateList());
  page_.startButton()->setEnabled(false);
  page_.serverList()->clear();
  page_.backupList()->clear();
  page_.dateList()->clear();
  page_.fileList()->clear();
  for (QLabel* label :
       {page_.serverStatusValue(), page_.jobFolderValue(), page_.setValue(), page_.kindValue(), page_.countValue()}) {
    label->clear();
  }
  page_.serverList()->addItems(run_.serverNames());
  page_.connectButton()->setEnabled(false);
  // The caption follows the shared client, which may already be connected by another page.
  page_.connectButton()->setText(connected_() ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
}

void FtpRestoreController::serverChosen(int row) {
  page_.connectButton()->setEnabled(row >= 0);
}

bool FtpRestoreController::stepAllowed() {
  // Silent: a click during a busy step is simply dropped.
  if (stepBusy_) return false;
  if (run_.backupBusy()) {
    host_.showMessage(core::DialogIcon::Information, QStringLiteral("FTP-Backup in progress..."));
    // The click may have moved a list's current row; put it back once the
    // view has finished handling the click.
    QMetaObject::invokeMethod(this, &FtpRestoreController::showState, Qt::QueuedConnection);
    return false;
  }
  return true;
}

void FtpRestoreController::connectClicked() {
  const QListWidgetItem* server = page_.serverList()->currentItem();
  if (!server || !stepAllowed()) return;
  // The rollback resets `stepBusy_` on every way out of this function.
  const QScopedValueRollback busy(stepBusy_, true);
  const QString name = server->text();
  page_.startButton()->setEnabled(false);
  // Only before a login are the lists emptied and "connecting..." shown.
  if (!connected_()) {
    // Logging in may take a while: say what is happening meanwhile.
    showItems(*page_.backupList(), {});
    showItems(*page_.dateList(), {});
    page_.serverStatusValue()->setText(name + QStringLiteral(" connecting..."));
  }
  run_.connectButton(name);
  showState();
}

void FtpRestoreController::jobChosen(int row) {
  // `item` returns null for -1 or a row past the end, for example Return on a list with no current
  // entry.
  QListWidgetItem* item = page_.backupList()->item(row);
  if (!item || !stepAllowed()) return;
  const QScopedValueRollback busy(stepBusy_, true);
  page_.startButton()->setEnabled(false);
  run_.jobClicked(item->text());
  showState();
}

void FtpRestoreController::setChosen(int row) {
  QListWidgetItem* item = page_.dateList()->item(row);
  if (!item || !stepAllowed()) return;
  const QScopedValueRollback busy(stepBusy_, true);
  page_.startButton()->setEnabled(false);
  // The wait cursor covers the set query, and is restored before `showState`.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  run_.setClicked(item->text());
  QApplication::restoreOverrideCursor();
  showState();
}

void FtpRestoreController::showState() {
  const ftp::FtpRestoreState& state = run_.state();
  page_.serverStatusValue()->setText(state.serverStatus);
  page_.jobFolderValue()->setText(state.jobFolder);
  page_.setValue()->setText(state.setName);
  page_.kindValue()->setText(state.kind);
  page_.countValue()->setText(state.count);
  showItems(*page_.backupList(), state.jobs);
  // Reselecting after `showItems` makes the current row match the state even when the list was not
  // refilled.
  selectEntry(*page_.backupList(), state.jobFolder);
  showItems(*page_.dateList(), state.sets);
  selectEntry(*page_.dateList(), state.setName);
  showItems(*page_.fileList(), run_.offeredFiles());
  // Start needs the run's flag, and no FTP listing may be busy.
  page_.startButton()->setEnabled(state.startEnabled && !host_.runBusy(core::RunKind::FtpListing));
  page_.connectButton()->setText(connected_() ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
  page_.connectButton()->setEnabled(page_.serverList()->currentRow() >= 0);
}

void FtpRestoreController::start() {
  // Rechecks the run's flag, another busy step and any immediate run, since the button state could
  // be stale.
  if (stepBusy_ || !run_.state().startEnabled || host_.runBusy(core::RunKind::ImmediateRun)) return;
  const QScopedValueRollback busy(stepBusy_, true);
  page_.startButton()->setEnabled(false);
  const ftp::FtpRestoreState& state = run_.state();
  dialog_.clearTree();
  dialog_.beginFill();
  for (const QString& path : run_.offeredFiles()) dialog_.VulTree(path);
  dialog_.endFill();
  dialog_.checkAll(true);
  // The dialog's heading joins the job folder and the kind: folder Docs and kind K give "Docs, K".
  dialog_.prepareToShow(host_.texts(), state.jobFolder + QStringLiteral(", ") + state.kind);
  if (!showDialog(dialog_)) {
    // Cancel restores Start and leaves the run untouched.
    page_.startButton()->setEnabled(true);
    return;
  }
  const disk::RestoreChoice choice = dialog_.restoreChoice();
  run_.restore(choice);
  // Refreshes the page with whatever state the restore left.
  showState();
}

}  // namespace arkwell::gui
