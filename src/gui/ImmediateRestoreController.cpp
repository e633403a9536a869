/*
 * Connects the immediate-restore page to immediate::ImmediateRestore. Showing the page loads the
 * stored versions into the page's table and clears the filter. Typing in the filter hides the rows
 * whose original name versionShown rejects. Restore or a double click restores the archive of the
 * selected visible row. The restore redraws the grid through the repaint callback set here.
 */
#include "gui/ImmediateRestoreController.h"

#include <QLineEdit>
#include <QPushButton>

#include "gui/WaitCursor.h"
#include "gui/pages/ImmediateRestorePage.h"
#include "immediate/VersionList.h"
#include "text/TextTable.h"

namespace arkwell::gui {

namespace vc = immediate::version_column;

ImmediateRestoreController::ImmediateRestoreController(ImmediateRestorePage& page, core::RunHost& host,
                                                       immediate::ImmediateRestore& restore, QObject* parent)
    : QObject(parent), page_(page), host_(host), restore_(restore) {
  connect(page_.filterEdit(), &QLineEdit::textChanged, this, &ImmediateRestoreController::RzEdit1Change);
  connect(page_.restoreButton(), &QPushButton::clicked, this, &ImmediateRestoreController::btRestoreIBClick);
  connect(page_.grid(), &QAbstractItemView::doubleClicked, this, &ImmediateRestoreController::btRestoreIBClick);
  restore_.repaint = [this] { page_.grid()->viewport()->update(); };
}

void ImmediateRestoreController::pageShown() {
  const WaitCursor wait;
  host_.pumpMessages();
  std::optional<core::Table> versions = restore_.versions();
  // Clearing emits textChanged, so a filter pass runs here over the rows still held from before.
  page_.filterEdit()->clear();
  if (versions) {
    page_.versions() = std::move(*versions);
    page_.model()->setTitles({host_.texts().text(303), host_.texts().text(304)});
    page_.model()->reload();
    // The filter runs again because the pass triggered by clear() saw the previous list.
    RzEdit1Change();
  }
  page_.filterEdit()->setFocus();
}

void ImmediateRestoreController::RzEdit1Change() {
  const QString filter = page_.filterEdit()->text();
  const core::Table& versions = page_.versions();
  // Table rows start at 1 and map to grid row - 1.
  for (int row = 1; row < versions.rowCount(); ++row) {
    page_.grid()->setRowHidden(row - 1, !immediate::versionShown(versions.cell(row, vc::OrgName), filter));
  }
}

void ImmediateRestoreController::btRestoreIBClick() {
  const QModelIndex current = page_.grid()->currentIndex();
  // A disabled button also stops a double click while a restore is under way.
  if (!current.isValid() || page_.grid()->isRowHidden(current.row()) || !page_.restoreButton()->isEnabled()) return;
  const QString archiveName = page_.versions().cell(current.row() + 1, vc::BackupName);
  page_.restoreButton()->setEnabled(false);
  {
    const WaitCursor wait;
    host_.pumpMessages();
    restore_.btRestoreIBClick(archiveName);
  }
  page_.grid()->viewport()->update();
  page_.restoreButton()->setEnabled(true);
}

}  // namespace arkwell::gui
