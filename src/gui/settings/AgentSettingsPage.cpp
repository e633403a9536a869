/*
 * Builds the "NT-Service" sub-page: a status row, the "Currently" group, three action buttons, a
 * settings group with debug mode and the port, and the hidden account group. The buttons are only
 * passed on as signals. The status, state and currently labels are left for other code to set
 * through the accessors. The five settings controls are handed to bind with core::Settings
 * members, and load runs loadBound and then sets which account fields are enabled from the SYSTEM
 * check.
 */
#include "gui/settings/AgentSettingsPage.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "gui/settings/Controls.h"

namespace arkwell::gui {

namespace {

// Sets the object name and returns the same pointer with its own type, so a widget can be created,
// named and stored in one member initializer.
template <typename Widget>
Widget* named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

// Members are initialized in the order they are declared in the header. state_ and currently_ take
// currentlyGroup_ as their parent, debugMode_ takes settingsGroup_, and the account fields take
// accountGroup_. This works only because each group is declared before its children, so reordering
// those fields would pass a pointer that is not yet set.
AgentSettingsPage::AgentSettingsPage(core::ProgramData& data, core::DialogService& dialogs, QWidget* parent)
    : SettingsSubPage(data, dialogs, parent),
      statusCaption_(named(new QLabel(QStringLiteral("Status:"), this), "agentStatusCaptionLabel")),
      status_(named(new QLabel(QStringLiteral("Service NOT installed"), this), "agentStatusLabel")),
      currentlyGroup_(named(new QGroupBox(QStringLiteral("Currently:"), this), "agentCurrentlyGroup")),
      state_(named(new QLabel(QStringLiteral("N/A"), currentlyGroup_), "agentStateLabel")),
      currently_(named(new QLabel(currentlyGroup_), "agentCurrentlyLabel")),
      install_(named(new QPushButton(QStringLiteral("Install Arkwell BackupService"), this), "agentInstallButton")),
      uninstall_(
          named(new QPushButton(QStringLiteral("Uninstall Arkwell BackupService"), this), "agentUninstallButton")),
      startStop_(named(new QPushButton(this), "agentStartStopButton")),
      settingsGroup_(named(new QGroupBox(QStringLiteral("Service settings:"), this), "agentSettingsGroup")),
      debugMode_(named(new QCheckBox(QStringLiteral("Debugmode (report)"), settingsGroup_), "agentDebugModeCheck")),
      portLabel_(makeLabel(QStringLiteral("Status link port:"), QStringLiteral("agentPortLabel"), settingsGroup_)),
      port_(makeSpin(QStringLiteral("agentPortSpin"), 1, 65535, settingsGroup_)),
      accountGroup_(named(new QGroupBox(QStringLiteral("Service account"), this), "agentAccountGroup")),
      system_(named(new QCheckBox(QStringLiteral("SYSTEM"), accountGroup_), "agentSystemAccountCheck")),
      accountLabel_(named(new QLabel(QStringLiteral("Account:"), accountGroup_), "agentAccountLabel")),
      account_(named(new QLineEdit(accountGroup_), "agentAccountEdit")),
      passwordLabel_(named(new QLabel(QStringLiteral("Password:"), accountGroup_), "agentPasswordLabel")),
      password_(named(new QLineEdit(accountGroup_), "agentPasswordEdit")) {
  setObjectName(QStringLiteral("agentSettingsPage"));
  setWindowTitle(QStringLiteral("NT-Service"));
  // Plain text keeps whatever the agent reports from being read as rich text markup.
  currently_->setTextFormat(Qt::PlainText);
  // The password is masked as it is typed.
  password_->setEchoMode(QLineEdit::Password);
  // With a buddy, the label's mnemonic moves the keyboard focus to the edit.
  accountLabel_->setBuddy(account_);
  passwordLabel_->setBuddy(password_);

  auto* status = new QHBoxLayout;
  status->addWidget(statusCaption_);
  status->addWidget(status_, 1);
  auto* currently = new QVBoxLayout(currentlyGroup_);
  currently->addWidget(state_);
  currently->addWidget(currently_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(install_);
  buttons->addWidget(uninstall_);
  buttons->addWidget(startStop_);
  // The stretch keeps the three buttons packed to the left.
  buttons->addStretch(1);
  auto* settings = new QVBoxLayout(settingsGroup_);
  settings->addWidget(debugMode_);
  auto* port = new QHBoxLayout;
  portLabel_->setBuddy(port_);
  port->addWidget(portLabel_);
  port->addWidget(port_);
  port->addStretch(1);
  settings->addLayout(port);
  auto* account = new QFormLayout(accountGroup_);
  account->addRow(system_);
  account->addRow(accountLabel_, account_);
  account->addRow(passwordLabel_, password_);
  // The agent is started as the user who installed it, so there is no account
  // to pick; the values are still kept for the agent configuration.
  accountGroup_->hide();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(status);
  layout->addWidget(currentlyGroup_);
  layout->addLayout(buttons);
  layout->addWidget(settingsGroup_);
  // A hidden widget takes no room in its layout, so the page looks as if the group were absent.
  layout->addWidget(accountGroup_);
  layout->addStretch(1);

  // Each button's clicked is connected straight to a signal with no arguments, so the checked flag
  // is dropped.
  connect(install_, &QPushButton::clicked, this, &AgentSettingsPage::installRequested);
  connect(uninstall_, &QPushButton::clicked, this, &AgentSettingsPage::uninstallRequested);
  connect(startStop_, &QPushButton::clicked, this, &AgentSettingsPage::startStopRequested);
  bind(debugMode_, &core::Settings::debugMode);
  bind(port_, &core::Settings::agentPort);
  // The extra callable runs enableAccountFields, which reads system_'s current check state.
  bind(system_, &core::Settings::systemAccount, [this] { enableAccountFields(); });
  bind(account_, &core::Settings::serviceAccount);
  bind(password_, &core::Settings::servicePassword);
  // Runs after all bind calls, so the controls show the stored data from the start.
  load();
}

void AgentSettingsPage::enableAccountFields() {
  // The four account fields are enabled only while SYSTEM is unchecked. When it is checked, own is
  // false and all four are disabled.
  const bool own = !system_->isChecked();
  // The casts give the braced list one element type, QWidget*, which the range-for initializer
  // list needs.
  for (QWidget* field : {static_cast<QWidget*>(accountLabel_), static_cast<QWidget*>(account_),
                         static_cast<QWidget*>(passwordLabel_), static_cast<QWidget*>(password_)}) {
    field->setEnabled(own);
  }
}

void AgentSettingsPage::load() {
  loadBound();
  // Must come after loadBound, because it reads the SYSTEM check that was just loaded.
  enableAccountFields();
}

void AgentSettingsPage::applyTexts(const text::TextTable& texts) {
  // Only captions are replaced here. The status, state and currently labels keep whatever other
  // code last set.
  statusCaption_->setText(texts[335]);
  currentlyGroup_->setTitle(texts[336]);
  install_->setText(texts[339]);
  settingsGroup_->setTitle(texts[342]);
  portLabel_->setText(texts[520]);
}

}  // namespace arkwell::gui
