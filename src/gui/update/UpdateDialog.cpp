/*
 * Runs one update check and install at a time. start() builds a fresh UpdateJob and connects its
 * signals through lambdas that capture that job, so signals from a replaced job are dropped by
 * comparing it with job_. The Start button doubles as Cancel, and its caption decides which action
 * a click takes. asked_, installWanted_ and cancelled_ link the steps: a found update is asked
 * about once, an accepted install begins once the check job has finished, and a cancel silences
 * later messages. While work runs, a timer polls the job's position into the progress bar.
 */
#include "gui/update/UpdateDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "update/UpdateAddress.h"
#include "update/UpdateError.h"

namespace arkwell::gui {

namespace {

const QColor kFormColour(166, 202, 240);
const QColor kButtonColour(128, 128, 128);
constexpr const char* kStart = "Start";
constexpr const char* kCancel = "Cancel";
constexpr const char* kCancelled = "Cancelled";

// QProgressBar takes int values, so byte counts are clamped: 5 GiB becomes INT_MAX and a negative
// count becomes 0.
int barValue(qint64 bytes) {
  return static_cast<int>(std::clamp<qint64>(bytes, 0, std::numeric_limits<int>::max()));
}

}  // namespace

UpdateDialog::UpdateDialog(core::DialogService& dialogs, UpdatePlace place, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), place_(std::move(place)) {
  setWindowTitle(QStringLiteral("Update Arkwell Backup"));
  setModal(true);
  testSwitch_ = update::hasTestSwitch(place_.arguments);

  serverLabel_ = new QLabel(QStringLiteral("Update from:"), this);
  servers_ = new QComboBox(this);
  servers_->addItems(update::updateServers());
  servers_->setCurrentIndex(0);
  // Computed once for the first server so that showEvent can show it; start() computes the address
  // again for each run.
  address_ = update::informationUrl(servers_->currentText(), place_.programPath, testSwitch_);
  proxyLabel_ = new QLabel(this);
  messages_ = new QListWidget(this);
  progress_ = new QProgressBar(this);
  // A range of 0..1 at value 0 shows an empty bar; a range of 0..0 would show Qt's busy indicator
  // instead.
  progress_->setRange(0, 1);
  progress_->setValue(0);
  start_ = new QPushButton(QLatin1String(kStart), this);
  close_ = new QPushButton(QStringLiteral("Close"), this);

  auto* top = new QHBoxLayout;
  top->addWidget(serverLabel_);
  top->addWidget(servers_, 1);
  top->addStretch();
  top->addWidget(proxyLabel_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(start_);
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(messages_, 1);
  layout->addWidget(progress_);
  layout->addLayout(buttons);
  resize(520, 320);

  // One server is used, always the first: the choice stays hidden.
  serverLabel_->hide();
  servers_->hide();
  QPalette form = palette();
  form.setColor(QPalette::Window, kFormColour);
  setPalette(form);
  setAutoFillBackground(true);
  for (QPushButton* button : {start_, close_}) {
    QPalette colours = button->palette();
    colours.setColor(QPalette::Button, kButtonColour);
    button->setPalette(colours);
  }
  start_->setDefault(true);
  makeEscapeButton(close_);

  connect(start_, &QPushButton::clicked, this, &UpdateDialog::startOrCancel);
  connect(close_, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  refresh_.setInterval(kRefreshMs);
  // The timer is only connected here; start() starts it.
  connect(&refresh_, &QTimer::timeout, this, &UpdateDialog::refreshProgress);
}

UpdateDialog::~UpdateDialog() = default;

void UpdateDialog::setTexts(const QString& caption, const QString& noUpdate, const QString& updateFound) {
  setWindowTitle(caption);
  noUpdate_ = noUpdate;
  updateFound_ = updateFound;
}

void UpdateDialog::setProxy(const QString& server, const QString& user, const QString& password) {
  proxy_ = update::Proxy{server.trimmed(), user.trimmed(), password};
  proxyLabel_->setText(proxy_.server.isEmpty() ? QString() : QStringLiteral("(via Proxy)"));
}

void UpdateDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // urlShown_ limits the address message to the first show, not every re-show.
  if (testSwitch_ && !urlShown_) {
    urlShown_ = true;
    dialogs_.show(core::DialogIcon::Information, QStringLiteral("Update URL=") + address_);
  }
}

void UpdateDialog::makeEscapeButton(QPushButton* button) {
  escape_ = button;
}

void UpdateDialog::reject() {
  // While working, escape_ is start_, which is captioned Cancel, so Escape cancels. Otherwise the
  // dialog closes only while Close is enabled, which stays off after an install.
  if (escape_ == start_) {
    start_->click();
  } else if (close_->isEnabled()) {
    QDialog::reject();
  }
}

void UpdateDialog::startOrCancel() {
  if (start_->text() == QLatin1String(kStart)) {
    start();
  } else {
    cancel();
  }
}

void UpdateDialog::start() {
  // A job that is still busy is left running. A finished job is deleted, and the QPointer makes
  // deleting a null job a no-op.
  if (job_ && job_->busy()) return;
  delete job_;
  asked_ = installWanted_ = cancelled_ = false;
  start_->setText(QLatin1String(kCancel));
  close_->setEnabled(false);
  makeEscapeButton(start_);
  messages_->clear();
  progress_->setRange(0, 1);
  progress_->setValue(0);

  update::UpdateSettings settings;
  settings.informationUrl = update::informationUrl(servers_->currentText(), place_.programPath, testSwitch_);
  settings.selectedServer = servers_->currentText();
  settings.programFolder = place_.programFolder;
  settings.runningVersion = place_.runningVersion;
  settings.proxy = proxy_;
  settings.waitMs = place_.waitMs;
  // Parented to the dialog, so any job still alive goes with it.
  auto* job = new update::UpdateJob(std::move(settings), this);
  job_ = job;
  connect(job, &update::UpdateJob::status, this,
          [this, job](int code, int error, const QString& text) { status(job, code, error, text); });
  connect(job, &update::UpdateJob::fileStarted, this, [this, job](const QString&, qint64 size) {
    // A size of 0 is raised to 1, so the range never becomes 0..0, which would show the busy
    // indicator.
    if (job != job_ || cancelled_) return;
    progress_->setRange(0, barValue(qMax<qint64>(size, 1)));
    progress_->setValue(0);
  });
  connect(job, &update::UpdateJob::finished, this, [this, job] { finished(job); });
  job->startCheck();
  refresh_.start();
}

void UpdateDialog::cancel() {
  if (job_) job_->cancel();
  cancelled_ = true;
  installWanted_ = false;
  start_->setText(QLatin1String(kStart));
  addLine(QLatin1String(kCancelled));
  start_->setDefault(true);
  close_->setEnabled(true);
  makeEscapeButton(close_);
  progress_->setValue(0);
  // A new start waits until the cancelled transfer has let go of its files.
  if (job_ && job_->busy()) start_->setEnabled(false);
}

// Unlike cancel(), reset neither marks the run as cancelled nor adds a line, and it leaves Start's
// enabled state as it is.
void UpdateDialog::reset() {
  if (job_) job_->cancel();
  installWanted_ = false;
  start_->setText(QLatin1String(kStart));
  start_->setDefault(true);
  close_->setEnabled(true);
  makeEscapeButton(close_);
  progress_->setValue(0);
}

void UpdateDialog::addLine(const QString& line) {
  messages_->addItem(line);
  // Selecting the newest row keeps the latest message in view.
  messages_->setCurrentRow(messages_->count() - 1);
}

void UpdateDialog::status(update::UpdateJob* job, int code, int error, const QString& text) {
  // After a cancel the list already ends with "Cancelled"; the job's last
  // words (its own cancel) change nothing. A cancel that came after the
  // files were replaced was too late: the install still counts.
  if (job != job_ || (cancelled_ && code != update::kInstalled)) return;
  // For example, code 3, error 0 and text "ok" give the line ">3 >0 ok".
  addLine(QStringLiteral(">%1 >%2 %3").arg(code).arg(error).arg(text));
  if (error > 0) {
    dialogs_.show(core::DialogIcon::Error, QStringLiteral("Error: ") + text);
    reset();
    addLine(QLatin1String(kCancelled));
    return;
  }
  switch (code) {
    case update::kNoUpdate:
      dialogs_.show(core::DialogIcon::Information, noUpdate_);
      reset();
      break;
    case update::kSystemInstall:
      dialogs_.show(core::DialogIcon::Information, text);
      reset();
      break;
    case update::kUpdateFound:
      // A repeated "found" status after the first answer is ignored.
      if (asked_) break;
      asked_ = true;
      if (dialogs_.ask(core::DialogIcon::Question, updateFound_, core::kButtonYes | core::kButtonNo) ==
          core::kButtonYes) {
        installWanted_ = true;
        // If the check job had already finished, its finished() ran while installWanted_ was still
        // false; calling it here starts the install instead.
        if (!job->busy()) finished(job);
      } else {
        reset();
        addLine(QLatin1String(kCancelled));
      }
      break;
    case update::kInstalled:
      // Both buttons end up disabled, so after an install the dialog closes only through the
      // opener's done().
      refresh_.stop();
      progress_->setValue(progress_->maximum());
      reset();
      close_->setEnabled(false);
      start_->setEnabled(false);
      emit installed();
      break;
    default: break;
  }
}

void UpdateDialog::finished(update::UpdateJob* job) {
  // Start is re-enabled here because cancel() may have disabled it while the job was busy.
  if (job != job_) return;
  start_->setEnabled(true);
  // The same job goes on from the check to the install, and the timer runs again for the install's
  // progress.
  if (installWanted_ && !cancelled_) {
    installWanted_ = false;
    job->startInstall();
    refresh_.start();
    return;
  }
  refresh_.stop();
  // One last poll so that the bar shows the job's final position.
  refreshProgress();
}

void UpdateDialog::refreshProgress() {
  // No update while idle or after a cancel, and qMin keeps the value from going past the bar's
  // maximum.
  if (!job_ || cancelled_ || start_->text() == QLatin1String(kStart)) return;
  progress_->setValue(qMin(progress_->maximum(), barValue(job_->position())));
}

}  // namespace arkwell::gui
