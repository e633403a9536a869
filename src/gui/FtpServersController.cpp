/*
 * Binds the FTP settings page to `data_.settings.ftpServers` through tables of pointers to
 * members. Each `TextField` or `CheckField` pairs a widget with the server field it shows, so
 * loading, committing and reacting to edits all loop over the same pairs. `shown_` is the record
 * the edits hold. Text is written back when editing finishes, when another record is chosen or
 * before a move; check boxes write at once. The connection test drives the shared FTP client
 * directly with the values in the edits.
 */
#include "gui/FtpServersController.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <array>
#include <utility>

#include "ftp/FtpClient.h"
#include "gui/settings/FtpSettingsPage.h"

namespace arkwell::gui {

namespace {

using Server = core::FtpServerSettings;

// Pairs an edit with the `QString` member of the server record that it shows and fills.
struct TextField {
  QLineEdit* edit;
  QString Server::*field;
};

struct CheckField {
  QCheckBox* check;
  bool Server::*field;
};

std::array<TextField, 6> textFields(const FtpSettingsPage& page) {
  // The port is kept as text; only `testConnection` parses it.
  return {{{page.nameEdit(), &Server::name},
           {page.hostEdit(), &Server::host},
           {page.userEdit(), &Server::userId},
           {page.passwordEdit(), &Server::password},
           {page.portEdit(), &Server::port},
           {page.baseDirEdit(), &Server::baseDir}}};
}

std::array<CheckField, 3> checkFields(const FtpSettingsPage& page) {
  return {{{page.passiveCheck(), &Server::passive},
           {page.canBeUsedCheck(), &Server::canBeUsed},
           {page.tlsCheck(), &Server::tls}}};
}

const QString kTestCaption = QStringLiteral("Test connection");
const QString kProblem = QStringLiteral("Problem connecting...");

}  // namespace

FtpServersController::FtpServersController(FtpSettingsPage& page, core::ProgramData& data, const text::TextTable& texts,
                                           core::DialogService& dialogs, ftp::FtpClient& client, QObject* parent)
    : QObject(parent), page_(page), data_(data), texts_(texts), dialogs_(dialogs), client_(client) {
  // By default a local event loop runs for `kWaitAfterConnectMs` (1000 ms), so events keep being
  // handled during the pause.
  waitAfterConnect = [] {
    QEventLoop loop;
    QTimer::singleShot(kWaitAfterConnectMs, &loop, &QEventLoop::quit);
    loop.exec();
  };
  for (const TextField& f : textFields(page_)) {
    // `textEdited` fires only for user typing, not for `setText` in `showRecord`, so showing a
    // record does not emit `changed`.
    connect(f.edit, &QLineEdit::textEdited, this, &FtpServersController::changed);
    connect(f.edit, &QLineEdit::editingFinished, this, [this, f] {
      // Truncated to `kMaxTextLength`. A name change also renames the record's list entry at once.
      data_.settings.ftpServers[shown_].*f.field = f.edit->text().left(Server::kMaxTextLength);
      if (f.field == &Server::name) page_.serverList()->item(shown_)->setText(data_.settings.ftpServers[shown_].name);
    });
  }
  for (const CheckField& f : checkFields(page_)) {
    // Written at once. `showRecord` blocks these signals, so loading a record neither writes nor
    // emits `changed`.
    connect(f.check, &QCheckBox::toggled, this, [this, f](bool on) {
      data_.settings.ftpServers[shown_].*f.field = on;
      emit changed();
    });
  }
  connect(page_.serverList(), &QListWidget::currentRowChanged, this, &FtpServersController::recordChosen);
  connect(page_.upButton(), &QToolButton::clicked, this, [this] { moveRecord(-1); });
  connect(page_.downButton(), &QToolButton::clicked, this, [this] { moveRecord(1); });
  connect(page_.testConnectionButton(), &QPushButton::clicked, this, &FtpServersController::testConnection);
  connect(&page_, &FtpSettingsPage::loaded, this, &FtpServersController::load);
  load();
}

void FtpServersController::load() {
  // One list entry per record, in record order.
  for (int i = 0; i < core::Settings::kFtpServerCount; ++i) {
    page_.serverList()->item(i)->setText(data_.settings.ftpServers[i].name);
  }
  showRecord(shown_);
  // `recordChosen` then sees `row == shown_` and only updates the arrows.
  page_.serverList()->setCurrentRow(shown_);
}

void FtpServersController::recordChosen(int row) {
  // -1 or the record already shown: nothing to switch.
  if (row < 0 || row == shown_) {
    updateArrows();
    return;
  }
  // While the client is connected the edits must keep the record in use, so switching is refused
  // with text 280.
  if (client_.connected()) {
    dialogs_.show(core::DialogIcon::Information, texts_[280]);
    // Back to the record the edits show, once the click that moved the
    // selection is over.
    QTimer::singleShot(0, this, [this] { page_.serverList()->setCurrentRow(shown_); });
    return;
  }
  // Commits before switching so pending edits land in the old record, not the new one.
  commitEdits();
  showRecord(row);
}

void FtpServersController::showRecord(int index) {
  shown_ = index;
  const Server& server = data_.settings.ftpServers[index];
  for (const TextField& f : textFields(page_)) f.edit->setText(server.*f.field);
  for (const CheckField& f : checkFields(page_)) {
    const QSignalBlocker block(f.check);
    f.check->setChecked(server.*f.field);
  }
  updateArrows();
}

void FtpServersController::commitEdits() {
  Server& server = data_.settings.ftpServers[shown_];
  // The same truncation as on `editingFinished`, so both paths store identical values.
  for (const TextField& f : textFields(page_)) server.*f.field = f.edit->text().left(Server::kMaxTextLength);
  page_.serverList()->item(shown_)->setText(server.name);
}

void FtpServersController::moveRecord(int offset) {
  const int target = shown_ + offset;
  // The first record cannot move up and the last cannot move down; `shown_` 4 with offset 1 gives
  // 5 and returns.
  if (target < 0 || target >= core::Settings::kFtpServerCount) return;
  commitEdits();
  auto& servers = data_.settings.ftpServers;
  std::swap(servers[shown_], servers[target]);
  page_.serverList()->item(shown_)->setText(servers[shown_].name);
  page_.serverList()->item(target)->setText(servers[target].name);
  // The edits already hold the moved record.
  shown_ = target;
  // This fires `recordChosen` with `row == shown_`, which only updates the arrows: no commit and
  // no reload.
  page_.serverList()->setCurrentRow(target);
  updateArrows();
  emit changed();
}

void FtpServersController::updateArrows() {
  page_.upButton()->setEnabled(shown_ > 0);
  // With five records, Down is off at record 4 and Up at record 0.
  page_.downButton()->setEnabled(shown_ < core::Settings::kFtpServerCount - 1);
}

void FtpServersController::setTestStatus(const QString& text) {
  page_.testStatusLabel()->setText(text);
}

void FtpServersController::testConnection() {
  // The client lets events run while it waits: a second click must not
  // start another attempt inside this one.
  if (testing_) return;
  if (client_.connected()) {
    client_.disconnect();
    setTestStatus(QStringLiteral("Disconnected!"));
    return;
  }
  testing_ = true;
  // The guard clears `testing_` on every return below.
  const auto done = qScopeGuard([this] { testing_ = false; });
  bool numeric = false;
  ftp::FtpEndpoint endpoint;
  // Uses the edits, not the saved record, so unsaved values can be tested; a non-numeric port
  // stops before connecting.
  endpoint.port = page_.portEdit()->text().toInt(&numeric);
  if (!numeric) {
    setTestStatus(kProblem);
    return;
  }
  endpoint.name = page_.nameEdit()->text();
  endpoint.host = page_.hostEdit()->text();
  endpoint.user = page_.userEdit()->text();
  endpoint.password = page_.passwordEdit()->text();
  endpoint.passive = page_.passiveCheck()->isChecked();
  endpoint.tls = page_.tlsCheck()->isChecked();
  setTestStatus(QStringLiteral("Connecting..."));
  if (!client_.connect(endpoint)) {
    setTestStatus(kProblem);
    return;
  }
  setTestStatus(QStringLiteral("Connected!"));
  if (waitAfterConnect) waitAfterConnect();
  // Stops without listing if the connection closed during the wait.
  if (!client_.connected()) return;  // closed during the wait
  QByteArray listing;
  if (!client_.list(listing)) {
    // A failed listing shows the client's own error text.
    dialogs_.show(core::DialogIcon::Error, client_.lastError());
    return;
  }
  // Only a missing base folder changes the status; the connection stays open either way.
  if (!client_.changeDir(page_.baseDirEdit()->text())) setTestStatus(QStringLiteral("Basedir not found!"));
}

void FtpServersController::connectionChanged(bool connected) {
  // Runs for every connect or disconnect of the client, whoever caused it, and turns the test
  // button into Disconnect while connected.
  setTestStatus(QStringLiteral("OK!"));
  page_.testConnectionButton()->setText(connected ? QStringLiteral("Disconnect") : kTestCaption);
}

}  // namespace arkwell::gui
