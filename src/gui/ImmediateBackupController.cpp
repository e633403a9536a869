/*
 * Connects the immediate-backup page to the program data and to immediate::ImmediateBackup. The
 * watched-folder table changes through Add, Remove and its own cells. After each such change the
 * controller rebuilds the directory monitors, recomputes the Remove and Run now states and emits
 * changed. The waiting-files queue is redrawn through a single-shot timer that the backup's
 * queueChanged callback starts. Its pop-up menu edits the queue only while no immediate run is
 * busy. Table rows are the grid row plus one, so 0 stands for no selection.
 */
#include "gui/ImmediateBackupController.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "core/JobTableLayouts.h"
#include "gui/FolderCellDelegate.h"
#include "gui/pages/ImmediateBackupPage.h"
#include "immediate/WatchedFolderRules.h"
#include "text/TextTable.h"

namespace arkwell::gui {

namespace ic = core::immediate_column;
namespace wc = core::waiting_column;

namespace {
// A burst of notices redraws the queue once per interval, not once per file.
constexpr int kQueueRedrawMs = 50;
// How often a Run now that waits for a running immediate backup looks again.
constexpr int kRunNowRetryMs = 500;
}  // namespace

ImmediateBackupController::ImmediateBackupController(ImmediateBackupPage& page, core::ProgramData& data,
                                                     core::RunHost& host, immediate::ImmediateBackup& backup,
                                                     QObject* parent)
    : QObject(parent),
      page_(page),
      data_(data),
      host_(host),
      backup_(backup),
      queueMenu_(new QMenu(page.waitingGrid())) {
  TableModel* model = page_.watchedModel();
  model->setActiveRowStyle(true);
  // The folder cell's caption is text 18, read through the lambda each time the delegate calls it,
  // so it follows the text table currently loaded.
  page_.watchedGrid()->setItemDelegateForColumn(ic::Source,
                                                new FolderCellDelegate(
                                                    host_.dialogs(), [this] { return host_.texts().text(18); }, this));
  connect(page_.addButton(), &QPushButton::clicked, this, &ImmediateBackupController::Button12Click);
  connect(page_.removeButton(), &QPushButton::clicked, this, &ImmediateBackupController::Button11Click);
  connect(page_.runNowButton(), &QPushButton::clicked, this, &ImmediateBackupController::btRunNowIBClick);
  connect(model, &TableModel::edited, this, [this] {
    // The row colours follow column 0; a changed row is watched as it is now.
    page_.watchedGrid()->viewport()->update();
    backup_.ReCreateDirMonitors();
    SetIBButtons();
    emit changed();
  });
  connect(model, &TableModel::reloaded, this, &ImmediateBackupController::SetIBButtons);
  connect(page_.watchedGrid()->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &ImmediateBackupController::SetIBButtons);

  auto* redraw = new QTimer(this);
  redraw->setSingleShot(true);
  redraw->setInterval(kQueueRedrawMs);
  connect(redraw, &QTimer::timeout, page_.waitingModel(), &TableModel::reload);
  // Only the first notice of a burst starts the timer; later ones find it active and do nothing.
  // So 200 notices within 30 ms give one reload, 50 ms after the first.
  backup_.queueChanged = [redraw] {
    if (!redraw->isActive()) redraw->start();
  };

  deleteAction_ = queueMenu_->addAction(QStringLiteral("Delete"), this, &ImmediateBackupController::Delete1Click);
  deleteAction_->setObjectName(QStringLiteral("Delete1"));
  ignoreAction_ = queueMenu_->addAction(QStringLiteral("Put in Ignorelist"), this,
                                        &ImmediateBackupController::PutinIgnorelist1Click);
  ignoreAction_->setObjectName(QStringLiteral("PutinIgnorelist1"));
  JobGrid* queue = page_.waitingGrid();
  queue->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(queue, &QWidget::customContextMenuRequested, this, [this, queue](const QPoint& at) {
    // The menu always pops up; with no editable row its two actions are only disabled.
    const bool usable = editableQueueRow() > 0;
    deleteAction_->setEnabled(usable);
    ignoreAction_->setEnabled(usable);
    queueMenu_->popup(queue->viewport()->mapToGlobal(at));
  });
  SetIBButtons();
}

int ImmediateBackupController::currentRow() const {
  const QModelIndex current = page_.watchedGrid()->currentIndex();
  return current.isValid() ? current.row() + 1 : 0;
}

int ImmediateBackupController::editableQueueRow() const {
  // A run works through the queue row by row: it is not edited meanwhile.
  if (host_.runBusy(core::RunKind::ImmediateRun)) return 0;
  const QModelIndex current = page_.waitingGrid()->currentIndex();
  // Row 0 of the table is never offered, and the last valid row is rowCount - 1. With rowCount 4,
  // grid row 2 gives 3 and grid row 3 gives 0.
  return current.isValid() && current.row() + 1 < data_.waitingFiles.rowCount() ? current.row() + 1 : 0;
}

void ImmediateBackupController::SetIBButtons() {
  const immediate::IBButtonStates states = immediate::SetIBButtons(data_.immediateJobs, currentRow());
  page_.removeButton()->setEnabled(states.remove);
  page_.runNowButton()->setEnabled(states.runNow);
}

void ImmediateBackupController::Button12Click() {
  const text::TextTable& texts = host_.texts();
  // Texts 111 and 112 go to the rule that appends the row, which returns the new table row. That
  // row is selected only after the reload, so its model index exists.
  const int row = immediate::addWatchedRow(data_.immediateJobs, texts.text(111), texts.text(112));
  page_.watchedModel()->reload();
  page_.watchedGrid()->setCurrentIndex(page_.watchedModel()->index(row - 1, ic::Name));
  SetIBButtons();
  emit changed();
}

void ImmediateBackupController::Button11Click() {
  const int row = currentRow();
  // With no selection (0) or a row past the table, this returns before any question is asked.
  if (row < 1 || row >= data_.immediateJobs.rowCount()) return;
  const QString question =
      host_.texts().text(87) + QLatin1Char(' ') + data_.immediateJobs.cell(row, ic::Name) + QLatin1Char('?');
  if (host_.dialogs().ask(core::DialogIcon::Question, question, core::kButtonOk | core::kButtonCancel) !=
      core::kButtonOk) {
    return;
  }
  data_.immediateJobs.removeRow(row);
  page_.watchedModel()->reload();
  // The monitors are rebuilt after the row is gone, so the removed folder is no longer watched.
  backup_.ReCreateDirMonitors();
  SetIBButtons();
  emit changed();
}

void ImmediateBackupController::btRunNowIBClick() {
  if (backup_.running()) {
    // A second run would save its own copy of the version list over the
    // running one's: this one starts once that has ended.
    host_.setStatusPane(immediate::kImmediateStatusPane, host_.texts().text(404));
    // The flag keeps at most one retry pending; clicks during the 500 ms wait only refresh the
    // status text.
    if (!runNowWaiting_) {
      runNowWaiting_ = true;
      QTimer::singleShot(kRunNowRetryMs, this, [this] {
        runNowWaiting_ = false;
        btRunNowIBClick();
      });
    }
    return;
  }
  host_.SaveAllSettings();
  // An empty hook, or one answering false, leaves the run to this process.
  if (handToAgent && handToAgent()) return;
  // The button is disabled for the run itself; SetIBButtons below recomputes it once
  // DoImmediateBackup returns.
  page_.runNowButton()->setEnabled(false);
  backup_.DoImmediateBackup();
  page_.waitingModel()->reload();
  SetIBButtons();
}

void ImmediateBackupController::Delete1Click() {
  const int row = editableQueueRow();
  if (row == 0) return;
  data_.waitingFiles.removeRow(row);
  // The backup hears of the removal before the view reloads from the changed table.
  backup_.queueEdited();
  page_.waitingModel()->reload();
}

void ImmediateBackupController::PutinIgnorelist1Click() {
  const int row = editableQueueRow();
  if (row == 0) return;
  // The path is read before removeRow, which would otherwise shift the next file into this row.
  data_.ignoreList.insert(data_.waitingFiles.cell(row, wc::Path));
  data_.waitingFiles.removeRow(row);
  backup_.queueEdited();
  page_.waitingModel()->reload();
  emit ignoreListChanged();
  emit changed();
}

}  // namespace arkwell::gui
