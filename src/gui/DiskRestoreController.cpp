/*
 * Drives the restore-from-disk page. `pageShown` lists the disk jobs, choosing a job lists the
 * archive files in that job's destination folder, and choosing an archive or another file fills
 * the file-name and title labels and enables Start. `start` saves the settings, begins a restore
 * run, loads the archive's stored paths into the selection dialog and, on OK, hands the user's
 * choice to the run; any other outcome cancels the run. An event filter remembers each list's
 * current row at mouse press, so a click on the entry already current can choose it again.
 */
#include "gui/DiskRestoreController.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include "core/JobTableLayouts.h"
#include "core/PathJoin.h"
#include "disk/DiskJobRules.h"
#include "gui/SelectFilesDialog.h"
#include "gui/pages/DiskRestorePage.h"
#include "platform/FileMask.h"
#include "text/TextTable.h"

namespace arkwell::gui {

namespace col = core::disk_column;

DiskRestoreController::DiskRestoreController(DiskRestorePage& page, SelectFilesDialog& dialog, core::ProgramData& data,
                                             core::RunHost& host, disk::DiskRestoreRun& run, QObject* parent)
    : QObject(parent), page_(page), dialog_(dialog), data_(data), host_(host), run_(run) {
  showDialog = [](SelectFilesDialog& d) { return d.exec() == QDialog::Accepted; };
  // The current row, so the keyboard chooses as well as the mouse; and a
  // click on the entry already chosen, to choose it again (after a restore
  // Start waits for an archive to be chosen).
  connect(page_.jobList(), &QListWidget::currentRowChanged, this, &DiskRestoreController::jobChosen);
  connect(page_.archiveList(), &QListWidget::currentRowChanged, this, [this] { archiveChosen(); });
  // The filters sit on the viewports, which are the widgets that receive the lists' mouse presses.
  page_.jobList()->viewport()->installEventFilter(this);
  page_.archiveList()->viewport()->installEventFilter(this);
  // A click that moved the current row has already called `jobChosen` through `currentRowChanged`.
  // Only a click on the row that was current at the press calls it here, so one click never
  // chooses twice.
  connect(page_.jobList(), &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const int row = page_.jobList()->row(item);
    if (row == jobRowAtPress_) jobChosen(row);
  });
  connect(page_.archiveList(), &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (page_.archiveList()->row(item) == archiveRowAtPress_) archiveChosen();
  });
  connect(page_.otherFileButton(), &QPushButton::clicked, this, &DiskRestoreController::otherFile);
  connect(page_.startButton(), &QPushButton::clicked, this, &DiskRestoreController::start);
  // Start stays off until an archive or another file has been chosen.
  page_.startButton()->setEnabled(false);
}

bool DiskRestoreController::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    // Recorded before Qt handles the press and moves the current row.
    if (watched == page_.jobList()->viewport()) jobRowAtPress_ = page_.jobList()->currentRow();
    if (watched == page_.archiveList()->viewport()) archiveRowAtPress_ = page_.archiveList()->currentRow();
  }
  // The event is never consumed; the lists still handle every press.
  return QObject::eventFilter(watched, event);
}

void DiskRestoreController::pageShown() {
  // The blockers keep `clear` and `addItem` from firing `jobChosen` or `archiveChosen` while the
  // page is rebuilt.
  const QSignalBlocker blockJobs(page_.jobList());
  const QSignalBlocker blockArchives(page_.archiveList());
  page_.startButton()->setEnabled(false);
  page_.jobList()->clear();
  page_.archiveList()->clear();
  page_.fileNameValue()->setText(QString());
  page_.fileNameValue()->setToolTip(QString());
  page_.titleValue()->setText(QString());
  jobRow_ = 0;
  // Table row 0 is skipped, so list index i stands for table row i+1: list entry 0 is table row 1.
  for (int row = 1; row < data_.diskJobs.rowCount(); ++row)
    page_.jobList()->addItem(data_.diskJobs.cell(row, col::Name));
}

void DiskRestoreController::jobChosen(int index) {
  // Rejects -1 (an emptied list) and indexes past the table. With `rowCount` 4, only indexes 0 to
  // 2 pass, giving `jobRow_` 1 to 3.
  if (index < 0 || index + 1 >= data_.diskJobs.rowCount()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  page_.startButton()->setEnabled(false);
  jobRow_ = index + 1;
  const QString destination = data_.diskJobs.cell(jobRow_, col::Destination);
  // For a floppy destination the user is asked to insert the disk before the folder is read, with
  // the job's Last cell in the message.
  if (disk::isFloppyDestination(destination)) {
    host_.showMessage(core::DialogIcon::Information, QStringLiteral("Insert disk 1\n\r") +
                                                         data_.diskJobs.cell(jobRow_, col::Last) +
                                                         QStringLiteral("\n\rin drive."));
  }
  // Not quiet: a user's choice warns when the folder is missing.
  showArchives(false);
  page_.fileNameValue()->setText(QString());
  page_.titleValue()->setText(QString());
  QApplication::restoreOverrideCursor();
}

void DiskRestoreController::refreshArchives() {
  // After a run: quietly, and only for the page the user sees.
  if (page_.isVisible()) showArchives(true);
}

void DiskRestoreController::showArchives(bool quiet) {
  const QSignalBlocker block(page_.archiveList());
  page_.archiveList()->clear();
  // Covers `jobRow_` 0 after `pageShown`, and a row that no longer exists.
  if (jobRow_ < 1 || jobRow_ >= data_.diskJobs.rowCount()) return;
  const QString destination = data_.diskJobs.cell(jobRow_, col::Destination);
  // A missing destination hides the list instead of leaving it empty.
  if (!QFileInfo(destination).isDir()) {
    page_.archiveList()->setVisible(false);
    if (!quiet) {
      host_.showMessage(core::DialogIcon::Warning,
                        QStringLiteral("Disk not available or directory does not exist:\n\r") +
                            core::joinPath(destination, QString()));
    }
    return;
  }
  QStringList names;
  // Hidden and system files are listed too, sorted by name, and only names matching the archive
  // mask are kept.
  for (const QString& name : QDir(destination).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
    if (platform::matchesMask(name.toStdString(), "*.KBU;*.KBI")) names << name;
  }
  page_.archiveList()->addItems(names);
  page_.archiveList()->setVisible(true);
}

void DiskRestoreController::archiveChosen() {
  QListWidgetItem* item = page_.archiveList()->currentItem();
  // Returns when the list was just emptied (no current item) or no job is chosen.
  if (!item || jobRow_ < 1) return;
  const QString path = core::joinPath(data_.diskJobs.cell(jobRow_, col::Destination), item->text());
  page_.startButton()->setEnabled(true);
  page_.fileNameValue()->setText(path);
  page_.fileNameValue()->setToolTip(path);
  // Case-insensitive: a name ending in I, such as `X.KBI` or `x.kbi`, takes text 88; `X.KBU` takes
  // text 89.
  const bool incremental = path.endsWith(QLatin1Char('I'), Qt::CaseInsensitive);
  page_.titleValue()->setText(data_.diskJobs.cell(jobRow_, col::Name) + QStringLiteral(" (") +
                              host_.texts().text(incremental ? 88 : 89) + QLatin1Char(')'));
}

void DiskRestoreController::otherFile() {
  QString file;
  // On Cancel the labels and Start keep their previous state.
  if (!host_.dialogs().chooseFile(true, QString(), QString(), file, QStringLiteral("Select file"), QString())) return;
  page_.fileNameValue()->setText(file);
  page_.fileNameValue()->setToolTip(file);
  // A file from outside the job list has no job name to show.
  page_.titleValue()->setText(QString());
  page_.startButton()->setEnabled(true);
}

void DiskRestoreController::start() {
  // Returns without doing anything while another immediate run is busy.
  if (host_.runBusy(core::RunKind::ImmediateRun)) return;
  host_.SaveAllSettings();
  page_.startButton()->setEnabled(false);
  const QString archivePath = page_.fileNameValue()->text();
  // The run is begun before `chooseFiles` reads the listing through it; every path that chooses
  // nothing ends it with `cancel`.
  run_.begin();
  if (const std::optional<disk::RestoreChoice> choice = chooseFiles(archivePath)) {
    run_.restore(archivePath, page_.titleValue()->text(), *choice);
  } else {
    // Start comes back so the user can try the same file again.
    page_.startButton()->setEnabled(true);
    run_.cancel();
  }
}

std::optional<disk::RestoreChoice> DiskRestoreController::chooseFiles(const QString& archivePath) {
  // Cleared first so no files from an earlier archive stay in the tree.
  dialog_.clearTree();
  const std::optional<disk::ArchiveListing> listing = run_.readListing(archivePath);
  if (!listing) return std::nullopt;
  // With an empty title the tree is not filled, yet the stored paths still decide below whether
  // there is anything to restore.
  if (!listing->title.isEmpty()) {
    int number = 0;
    dialog_.beginFill();
    for (const QString& path : listing->storedPaths) {
      dialog_.VulTree(path);
      // The count on the status pane shows progress. `pumpMessages` lets events, including Abort,
      // run during a long fill.
      host_.setStatusPane(0, QStringLiteral("reading files: %1").arg(++number));
      host_.pumpMessages();
    }
    dialog_.endFill();
  }
  // Every file starts checked.
  dialog_.checkAll(true);
  // Abort while the list was read: nothing to choose from.
  if (run_.aborted()) return std::nullopt;
  if (listing->storedPaths.isEmpty()) {
    host_.showMessage(core::DialogIcon::Information, host_.texts().text(91));
    return std::nullopt;
  }
  dialog_.prepareToShow(host_.texts(), listing->title);
  // Cancel in the dialog yields no choice, which cancels the run in `start`.
  if (!showDialog(dialog_)) return std::nullopt;
  return dialog_.restoreChoice();
}

}  // namespace arkwell::gui
