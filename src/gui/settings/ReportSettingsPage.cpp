/*
 * Builds the settings page for run reports and their e-mail delivery as two group boxes stacked in
 * a vertical layout, with the e-mail group taking any extra height. Most controls are handed to
 * bind together with the Settings member they stand for. The save folder and the recipient list
 * are instead written into data_.settings by their own change handlers, each of which then emits
 * changed(). load() copies the settings back into the widgets, then decides which save controls
 * are enabled and whether the e-mail group shows. applyTexts later replaces the built-in English
 * captions with entries from the language table.
 */
#include "gui/settings/ReportSettingsPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/TextFile.h"
#include "gui/settings/Controls.h"
#include "gui/settings/FolderField.h"

namespace arkwell::gui {

namespace {

// One recipient per line; blank lines carry no address.
QStringList recipientLines(const QString& text) {
  // Of the pieces core::splitLines returns, only those with more than whitespace are kept, and
  // they are kept untrimmed: "a@x\n\n  \nb@y" gives the two entries "a@x" and "b@y", while " b@y "
  // would keep its spaces.
  QStringList lines;
  for (const QString& line : core::splitLines(text)) {
    if (!line.trimmed().isEmpty()) lines << line;
  }
  return lines;
}

}  // namespace

// Widgets are created before the layouts that place them, and bindings come after both. load()
// runs last because it touches every control and calls enableSaveControls, which needs all four
// save controls to exist.
ReportSettingsPage::ReportSettingsPage(core::ProgramData& data, core::DialogService& dialogs, QWidget* parent)
    : SettingsSubPage(data, dialogs, parent),
      reportsGroup_(new QGroupBox(QStringLiteral("Reports:"), this)),
      mailGroup_(new QGroupBox(QStringLiteral("E-mail"), this)) {
  setObjectName(QStringLiteral("reportSettingsPage"));
  setWindowTitle(QStringLiteral("Reports"));
  reportsGroup_->setObjectName(QStringLiteral("reportsGroup"));
  mailGroup_->setObjectName(QStringLiteral("mailGroup"));

  create_ = makeCheck(QStringLiteral("Create reports"), QStringLiteral("createReportsCheck"), reportsGroup_);
  fileDetails_ = makeCheck(QStringLiteral("Include file-details"), QStringLiteral("fileDetailsCheck"), reportsGroup_);
  save_ = makeCheck(QStringLiteral("Save reports to:"), QStringLiteral("saveReportsCheck"), reportsGroup_);
  folder_ = new FolderField(dialogs, QStringLiteral("reportFolder"), reportsGroup_);
  folder_->setCreateOnLeave(true, QStringLiteral("Could not create reports-directory"));
  removeLabel_ =
      makeLabel(QStringLiteral("Remove reports older then"), QStringLiteral("removeReportsLabel"), reportsGroup_);
  removeDays_ = new QSpinBox(reportsGroup_);
  removeDays_->setObjectName(QStringLiteral("removeReportsDaysSpin"));
  // QSpinBox clamps any value set into it to this range, so a stored 0 shows as 1 and a stored
  // 5000 shows as 1000.
  removeDays_->setRange(1, 1000);
  removeLabel_->setBuddy(removeDays_);
  daysLabel_ = makeLabel(QStringLiteral("day(s)"), QStringLiteral("removeReportsDaysLabel"), reportsGroup_);

  // The two checks span all four columns, and the folder field spans columns 1 to 3. Column 3
  // alone stretches, so the folder field takes the spare width while the label, spin box and
  // "day(s)" keep their natural size.
  auto* reports = new QGridLayout(reportsGroup_);
  reports->addWidget(create_, 0, 0, 1, 4);
  reports->addWidget(fileDetails_, 1, 0, 1, 4);
  reports->addWidget(save_, 2, 0);
  reports->addWidget(folder_, 2, 1, 1, 3);
  reports->addWidget(removeLabel_, 3, 0);
  reports->addWidget(removeDays_, 3, 1);
  reports->addWidget(daysLabel_, 3, 2);
  reports->setColumnStretch(3, 1);

  sendMail_ = makeCheck(QStringLiteral("Send report by e-mail:"), QStringLiteral("sendMailCheck"), mailGroup_);
  checkedCertificate_ =
      makeCheck(QStringLiteral("Require a checked certificate"), QStringLiteral("checkedCertificateCheck"), mailGroup_);
  // makeEdit parents each edit to mailGroup_, which already exists here because it is built in the
  // initialiser list.
  smtp_ = makeEdit(QStringLiteral("smtpEdit"), &core::Settings::mailSmtp);
  user_ = makeEdit(QStringLiteral("smtpUserEdit"), &core::Settings::mailUser);
  password_ = makeEdit(QStringLiteral("smtpPasswordEdit"), &core::Settings::mailPassword);
  password_->setEchoMode(QLineEdit::Password);
  from_ = makeEdit(QStringLiteral("fromEdit"), &core::Settings::mailFrom);
  subject_ = makeEdit(QStringLiteral("subjectEdit"), &core::Settings::mailSubject);
  recipients_ = new QPlainTextEdit(mailGroup_);
  recipients_->setObjectName(QStringLiteral("recipientsEdit"));
  // Without wrapping, one visual line is always one recipient line; a long address can therefore
  // never look like two entries.
  recipients_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Tab moves the focus on, instead of putting a tab character into an address.
  recipients_->setTabChangesFocus(true);
  // Three lines at least; it grows with the page.
  recipients_->setMinimumHeight(recipients_->fontMetrics().lineSpacing() * 3 + 2 * recipients_->frameWidth() + 8);
  smtpLabel_ = makeLabel(QStringLiteral("SMTP-server:"), QStringLiteral("smtpLabel"), mailGroup_);
  // The language file has no texts for the login; these captions stay.
  userLabel_ = makeLabel(QStringLiteral("User name:"), QStringLiteral("smtpUserLabel"), mailGroup_);
  passwordLabel_ = makeLabel(QStringLiteral("Password:"), QStringLiteral("smtpPasswordLabel"), mailGroup_);
  fromLabel_ = makeLabel(QStringLiteral("From:"), QStringLiteral("fromLabel"), mailGroup_);
  toLabel_ = makeLabel(QStringLiteral("To:"), QStringLiteral("recipientsLabel"), mailGroup_);
  subjectLabel_ = makeLabel(QStringLiteral("Subject:"), QStringLiteral("subjectLabel"), mailGroup_);
  dateTimeLabel_ = makeLabel(QStringLiteral("+ Date/time"), QStringLiteral("subjectDateTimeLabel"), mailGroup_);
  smtpLabel_->setBuddy(smtp_);
  userLabel_->setBuddy(user_);
  passwordLabel_->setBuddy(password_);
  fromLabel_->setBuddy(from_);
  toLabel_->setBuddy(recipients_);
  subjectLabel_->setBuddy(subject_);
  // Keeps the caption level with the first line of the tall recipient box, rather than centred
  // beside it.
  toLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  testMail_ = new QPushButton(QStringLiteral("Send Test E-mail"), mailGroup_);
  testMail_->setObjectName(QStringLiteral("testMailButton"));
  // Starts empty; the outcome of a test mail is set on it from outside, through mailStatusLabel().
  mailStatus_ = makeLabel(QString(), QStringLiteral("mailStatusLabel"), mailGroup_);

  // The grid has three columns: captions in 0, fields in 1, and the "+ Date/time" label in 2 next
  // to the subject.
  auto* mail = new QGridLayout(mailGroup_);
  auto* top = new QHBoxLayout;
  top->addWidget(sendMail_);
  top->addStretch(1);
  top->addWidget(checkedCertificate_);
  mail->addLayout(top, 0, 0, 1, 3);
  mail->addWidget(smtpLabel_, 1, 0);
  mail->addWidget(smtp_, 1, 1, 1, 2);
  // The login shares a row: the page must still fit the window's least height.
  auto* login = new QHBoxLayout;
  login->addWidget(user_, 1);
  login->addWidget(passwordLabel_);
  login->addWidget(password_, 1);
  mail->addWidget(userLabel_, 2, 0);
  mail->addLayout(login, 2, 1, 1, 2);
  mail->addWidget(fromLabel_, 3, 0);
  mail->addWidget(from_, 3, 1, 1, 2);
  mail->addWidget(toLabel_, 4, 0);
  mail->addWidget(recipients_, 4, 1, 1, 2);
  mail->addWidget(subjectLabel_, 5, 0);
  mail->addWidget(subject_, 5, 1);
  mail->addWidget(dateTimeLabel_, 5, 2);
  auto* test = new QHBoxLayout;
  test->addWidget(testMail_);
  test->addWidget(mailStatus_, 1);
  mail->addLayout(test, 6, 1, 1, 2);
  // Column 1 takes the spare width and row 4, the recipient box, takes the spare height; that row
  // is what lets the box grow with the page.
  mail->setColumnStretch(1, 1);
  mail->setRowStretch(4, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(reportsGroup_);
  layout->addWidget(mailGroup_, 1);

  bind(create_, &core::Settings::reportsCreate);
  bind(fileDetails_, &core::Settings::reportsFileDetails);
  // The extra callback re-runs enableSaveControls, so the folder and removal controls follow the
  // Save check.
  bind(save_, &core::Settings::reportsSave, [this] { enableSaveControls(); });
  // The folder is not passed to bind; its edited signal copies the text into the settings by hand.
  connect(folder_, &FolderField::edited, this, [this] {
    data_.settings.reportsSaveDir = folder_->text();
    emit changed();
  });
  bind(removeDays_, &core::Settings::reportsRemoveDays);
  bind(sendMail_, &core::Settings::mailSend);
  bind(checkedCertificate_, &core::Settings::mailRequireCheckedCertificate);
  // Each change rebuilds the whole list from the text, dropping blank lines, so the stored list
  // can hold fewer lines than the box shows.
  connect(recipients_, &QPlainTextEdit::textChanged, this, [this] {
    data_.settings.recipients = recipientLines(recipients_->toPlainText());
    emit changed();
  });
  // The page sends no mail itself; the click is only forwarded as sendTestMailRequested.
  connect(testMail_, &QPushButton::clicked, this, &ReportSettingsPage::sendTestMailRequested);
  load();
}

QLineEdit* ReportSettingsPage::makeEdit(const QString& name, QString core::Settings::*setting) {
  auto* edit = new QLineEdit(mailGroup_);
  edit->setObjectName(name);
  bind(edit, setting);
  return edit;
}

void ReportSettingsPage::enableSaveControls() {
  // The four controls are only greyed out while Save is off; their values stay in place.
  const bool on = save_->isChecked();
  for (QWidget* control : {static_cast<QWidget*>(folder_), static_cast<QWidget*>(removeDays_),
                           static_cast<QWidget*>(removeLabel_), static_cast<QWidget*>(daysLabel_)}) {
    control->setEnabled(on);
  }
}

void ReportSettingsPage::load() {
  // Without the blocker, setPlainText would fire textChanged, rewrite the recipient list and emit
  // changed() during a plain load.
  const QSignalBlocker blockRecipients(recipients_);
  folder_->setText(data_.settings.reportsSaveDir);
  // Joining with '\n' is the inverse of recipientLines for a list that holds no blank entries.
  recipients_->setPlainText(data_.settings.recipients.join(QLatin1Char('\n')));
  // enableSaveControls comes after loadBound so that it reads save_ only once its stored value has
  // been loaded.
  loadBound();
  enableSaveControls();
  setInternetAccess(data_.settings.internetAccess);
}

void ReportSettingsPage::setInternetAccess(int access) {
  // Only 0 hides the group; any other value, including a negative one, shows it.
  mailGroup_->setVisible(access != 0);
}

void ReportSettingsPage::applyTexts(const text::TextTable& texts) {
  // Only captions and tooltips change here; userLabel_, passwordLabel_, user_, password_ and
  // mailStatus_ are left as they are.
  setWindowTitle(texts[235]);
  reportsGroup_->setTitle(texts[271]);
  create_->setText(texts[272]);
  fileDetails_->setText(texts[273]);
  save_->setText(texts[274]);
  removeLabel_->setText(texts[332]);
  daysLabel_->setText(texts[45]);
  mailGroup_->setTitle(texts[39]);
  sendMail_->setText(texts[40]);
  sendMail_->setToolTip(texts[183]);
  checkedCertificate_->setText(texts[494]);
  checkedCertificate_->setToolTip(texts[495]);
  smtpLabel_->setText(texts[49]);
  smtp_->setToolTip(texts[184]);
  fromLabel_->setText(texts[50]);
  from_->setToolTip(texts[185]);
  toLabel_->setText(texts[51]);
  recipients_->setToolTip(texts[186]);
  subjectLabel_->setText(texts[52]);
  subject_->setToolTip(texts[187]);
  dateTimeLabel_->setText(texts[53]);
  testMail_->setText(texts[54]);
  testMail_->setToolTip(texts[188]);
}

}  // namespace arkwell::gui
