/*
 * Builds the restore-from-FTP page as a four-column grid, one column per numbered step: each
 * step's list sits above that column's information label, and the file list runs across the
 * bottom. The widgets are only created and named here. The accessors hand them to the code that
 * fills them, and applyTexts swaps the English design captions for entries of the text table.
 */
#include "gui/pages/FtpRestorePage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace arkwell::gui {

namespace {

// The object name lets other code find the list by name, for example with findChild.
QListWidget* list(const char* name, QWidget* parent) {
  auto* l = new QListWidget(parent);
  l->setObjectName(QLatin1String(name));
  return l;
}

// Information labels are filled by other code. They only show values, so each gets an object name
// and the same size and selection rules.
QLabel* value(const char* name, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(QLatin1String(name));
  // Long folder names and reasons must not widen the page.
  l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // The shown values can be selected and copied, but not edited.
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

}  // namespace

FtpRestorePage::FtpRestorePage(QWidget* parent) : Page(parent) {
  step1_ = new QLabel(QStringLiteral("1. Select Server"), this);
  step2_ = new QLabel(QStringLiteral("2. Select Backup"), this);
  step3_ = new QLabel(QStringLiteral("3. Pick a date"), this);
  step4_ = new QLabel(QStringLiteral("4. Click Start"), this);
  filesLabel_ = new QLabel(QStringLiteral("Files:"), this);
  servers_ = list("ftpServerList", this);
  backups_ = list("ftpBackupList", this);
  dates_ = list("ftpDateList", this);
  files_ = list("ftpFileList", this);
  // The file list only shows what the chosen set holds, so clicks select nothing.
  files_->setSelectionMode(QAbstractItemView::NoSelection);
  connect_ = new QPushButton(QStringLiteral("Connect"), this);
  connect_->setObjectName(QStringLiteral("ftpConnectButton"));
  start_ = new QPushButton(QStringLiteral("Start..."), this);
  start_->setObjectName(QStringLiteral("ftpStartRestoreButton"));
  serverStatus_ = value("ftpServerStatusValue", this);
  jobFolder_ = value("ftpJobFolderValue", this);
  set_ = value("ftpSetValue", this);
  kind_ = value("ftpKindValue", this);
  count_ = value("ftpFileCountValue", this);
  // With the ignored width policy, word wrap lets a long count text break into lines inside its
  // column instead of being cut off.
  count_->setWordWrap(true);

  // Row 0 holds the step captions, row 1 the lists, row 2 the information labels and row 3 the
  // file list spanning all four columns.
  auto* layout = new QGridLayout(this);
  layout->addWidget(step1_, 0, 0);
  layout->addWidget(step2_, 0, 1);
  layout->addWidget(step3_, 0, 2);
  layout->addWidget(step4_, 0, 3);
  auto* serverColumn = new QVBoxLayout;
  serverColumn->addWidget(servers_, 1);
  serverColumn->addWidget(connect_);
  layout->addLayout(serverColumn, 1, 0);
  layout->addWidget(backups_, 1, 1);
  layout->addWidget(dates_, 1, 2);
  auto* startColumn = new QVBoxLayout;
  startColumn->addWidget(start_);
  // The stretch keeps Start at the top of its column, level with the tops of the lists.
  startColumn->addStretch(1);
  layout->addLayout(startColumn, 1, 3);
  // Each column's information under it.
  layout->addWidget(serverStatus_, 2, 0);
  layout->addWidget(jobFolder_, 2, 1);
  auto* setColumn = new QVBoxLayout;
  setColumn->addWidget(set_);
  setColumn->addWidget(kind_);
  layout->addLayout(setColumn, 2, 2);
  auto* countRow = new QHBoxLayout;
  countRow->addWidget(filesLabel_);
  countRow->addWidget(count_, 1);
  layout->addLayout(countRow, 2, 3);
  layout->addWidget(files_, 3, 0, 1, 4);
  // Rows 1 and 3 share the extra height equally, and rows 0 and 2 keep their natural height.
  layout->setRowStretch(1, 1);
  layout->setRowStretch(3, 1);
}

void FtpRestorePage::applyTexts(const text::TextTable& texts) {
  step1_->setText(texts[263]);
  step2_->setText(texts[264]);
  step3_->setText(texts[265]);
  step4_->setText(texts[266]);
  filesLabel_->setText(texts[267]);
  connect_->setToolTip(texts[172]);
  start_->setText(texts[34]);
  start_->setToolTip(texts[175]);
}

}  // namespace arkwell::gui
