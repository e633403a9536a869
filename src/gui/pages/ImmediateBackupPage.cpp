/*
 * Builds the immediate-backup page from two grid and model pairs over the tables passed in: one
 * uses immediateTableLayout for the watched folders, and the other uses waitingFilesTableLayout
 * for the waiting files. The Add, Remove and Run now buttons sit between the two grids. The
 * waiting grid sits in a group box whose title carries its row count. The title is rebuilt when
 * that model emits reloaded and when applyTexts brings a new caption.
 */
#include "gui/pages/ImmediateBackupPage.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/JobTableLayouts.h"

namespace arkwell::gui {

ImmediateBackupPage::ImmediateBackupPage(core::Table& watched, core::Table& waiting, QWidget* parent) : Page(parent) {
  // The grid takes its name from the same layout that gives the model its columns, so each grid
  // and model pair describes one table.
  watchedGrid_ = new JobGrid(core::immediateTableLayout().gridName, this);
  watchedModel_ = new TableModel(watched, core::immediateTableLayout(), this);
  watchedGrid_->setModel(watchedModel_);
  waitingGrid_ = new JobGrid(core::waitingFilesTableLayout().gridName, this);
  waitingModel_ = new TableModel(waiting, core::waitingFilesTableLayout(), this);
  waitingGrid_->setModel(waitingModel_);
  remove_ = new QPushButton(QStringLiteral("Remove"), this);
  remove_->setObjectName(QStringLiteral("removeWatchedButton"));
  add_ = new QPushButton(QStringLiteral("Add"), this);
  add_->setObjectName(QStringLiteral("addWatchedButton"));
  runNow_ = new QPushButton(QStringLiteral("Run now"), this);
  runNow_->setObjectName(QStringLiteral("runNowButton"));

  waitingGroup_ = new QGroupBox(this);
  auto* waitingLayout = new QVBoxLayout(waitingGroup_);
  waitingLayout->addWidget(waitingGrid_);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(add_);
  buttons->addWidget(remove_);
  // The stretch pushes Run now to the right edge, apart from Add and Remove.
  buttons->addStretch(1);
  buttons->addWidget(runNow_);
  auto* layout = new QVBoxLayout(this);
  // Both grids have stretch 1, so they share the extra height equally, while the button row keeps
  // its natural height.
  layout->addWidget(watchedGrid_, 1);
  layout->addLayout(buttons);
  layout->addWidget(waitingGroup_, 1);
  connect(waitingModel_, &TableModel::reloaded, this, &ImmediateBackupPage::updateWaitingCaption);
  // Called once here so the title shows a count from the start, for example "Files awaiting
  // backup: (0)" for an empty table.
  updateWaitingCaption();
}

void ImmediateBackupPage::updateWaitingCaption() {
  // The caption is joined with the model's data row count, for example a caption of "Files
  // awaiting backup:" and 3 rows give "Files awaiting backup: (3)".
  waitingGroup_->setTitle(
      QStringLiteral("%1 (%2)").arg(waitingCaption_, QString::number(waitingModel_->table().dataRowCount())));
}

void ImmediateBackupPage::applyTexts(const text::TextTable& texts) {
  watchedModel_->setTitles(core::immediateTableLayout().titleTexts, texts);
  waitingModel_->setTitles(core::waitingFilesTableLayout().titleTexts, texts);
  remove_->setText(texts[296]);
  remove_->setToolTip(texts[161]);
  add_->setText(texts[297]);
  add_->setToolTip(texts[162]);
  runNow_->setText(texts[298]);
  runNow_->setToolTip(texts[322]);
  // The caption is stored so that later reloads reuse the translated text, and it is redrawn at
  // once.
  waitingCaption_ = texts[293];
  updateWaitingCaption();
}

}  // namespace arkwell::gui
