/*
 * Builds the "Immediate backup" sub-page: a folder field for the target directory and two minute
 * spins, one for how often a backup is created and one for when old backups are removed. The
 * target directory is not handed to bind. Instead, the field's edited signal writes its text into
 * the settings and emits changed, and load sets the field from the settings by hand. The two spins
 * are bound and filled by loadBound.
 */
#include "gui/settings/ImmediateSettingsPage.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "gui/settings/Controls.h"
#include "gui/settings/FolderField.h"

namespace arkwell::gui {

// createGroup_ and oldGroup_ are declared before the labels and spins that use them as parents, so
// they are set first.
ImmediateSettingsPage::ImmediateSettingsPage(core::ProgramData& data, core::DialogService& dialogs, QWidget* parent)
    : SettingsSubPage(data, dialogs, parent),
      targetLabel_(makeLabel(QStringLiteral("Target directory:"), QStringLiteral("immediateTargetLabel"), this)),
      target_(new FolderField(dialogs, QStringLiteral("immediateTarget"), this)),
      createGroup_(new QGroupBox(QStringLiteral("Create backup:"), this)),
      everyLabel_(makeLabel(QStringLiteral("Every"), QStringLiteral("immediateEveryLabel"), createGroup_)),
      every_(makeSpin(QStringLiteral("immediateEverySpin"), 2, 1000, createGroup_)),
      everyUnitLabel_(makeLabel(QStringLiteral("minutes"), QStringLiteral("immediateEveryUnitLabel"), createGroup_)),
      oldGroup_(new QGroupBox(QStringLiteral("Old backups:"), this)),
      removeLabel_(
          makeLabel(QStringLiteral("Remove backups older then"), QStringLiteral("immediateRemoveLabel"), oldGroup_)),
      remove_(makeSpin(QStringLiteral("immediateRemoveSpin"), 10, 10000, oldGroup_)),
      removeUnitLabel_(makeLabel(QStringLiteral("minutes"), QStringLiteral("immediateRemoveUnitLabel"), oldGroup_)) {
  setObjectName(QStringLiteral("immediateSettingsPage"));
  setWindowTitle(QStringLiteral("Immediate backup"));
  createGroup_->setObjectName(QStringLiteral("immediateCreateGroup"));
  oldGroup_->setObjectName(QStringLiteral("immediateOldBackupsGroup"));
  target_->setCreateOnLeave(true, QStringLiteral("Could not create directory"));
  // The buddy is the folder field's inner line edit, since the mnemonic has to focus a widget that
  // takes typing.
  targetLabel_->setBuddy(target_->lineEdit());
  everyLabel_->setBuddy(every_);
  removeLabel_->setBuddy(remove_);

  auto* target = new QHBoxLayout;
  target->addWidget(targetLabel_);
  target->addWidget(target_, 1);
  auto* create = new QHBoxLayout(createGroup_);
  create->addWidget(everyLabel_);
  create->addWidget(every_);
  create->addWidget(everyUnitLabel_);
  create->addStretch(1);
  auto* old = new QHBoxLayout(oldGroup_);
  old->addWidget(removeLabel_);
  old->addWidget(remove_);
  old->addWidget(removeUnitLabel_);
  old->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(target);
  layout->addWidget(createGroup_);
  layout->addWidget(oldGroup_);
  layout->addStretch(1);

  // Each edit copies the whole field text into immediateTargetDir and then reports the change,
  // taking the place of a bind for this field.
  connect(target_, &FolderField::edited, this, [this] {
    data_.settings.immediateTargetDir = target_->text();
    emit changed();
  });
  // The spins are made with 2 to 1000 for the creation interval and 10 to 10000 for the removal
  // age. Both count minutes, as their unit labels show.
  bind(every_, &core::Settings::immediateEvery);
  bind(remove_, &core::Settings::immediateRemove);
  load();
}

void ImmediateSettingsPage::load() {
  // The field is set from the settings before the bound spins are loaded.
  target_->setText(data_.settings.immediateTargetDir);
  loadBound();
}

void ImmediateSettingsPage::applyTexts(const text::TextTable& texts) {
  setWindowTitle(texts[317]);
  targetLabel_->setText(texts[321]);
  target_->lineEdit()->setToolTip(texts[325]);
  createGroup_->setTitle(texts[319]);
  everyLabel_->setText(texts[320]);
  everyUnitLabel_->setText(texts[318]);
  every_->setToolTip(texts[326]);
  oldGroup_->setTitle(texts[38]);
  removeLabel_->setText(texts[44]);
  // Both unit labels use the same text entry, since both spins count minutes.
  removeUnitLabel_->setText(texts[318]);
  remove_->setToolTip(texts[327]);
}

}  // namespace arkwell::gui
