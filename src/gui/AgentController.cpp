/*
 * Drives the agent from the window. startupStep builds the service manager and then detects,
 * installs or starts the agent. detect and showAgentState turn the manager's answers into the
 * page's label and buttons, the toolbar actions and the indicator. The poll timer calls exchange,
 * which asks the agent over the status link and copies its reply into the details panel and status
 * pane. The silence timer, restarted on each answer, lets windowSchedules decide when the window
 * runs the schedule itself, and handOver routes run buttons to the agent while it runs.
 */
#include "gui/AgentController.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "agent/AgentDisplay.h"
#include "agent/RegistryServiceManager.h"
#include "agent/StatusServer.h"
#include "core/Clock.h"
#include "core/CoreError.h"
#include "core/Paths.h"
#include "core/RunAndWait.h"
#include "core/Settings.h"
#include "gui/DetailsPanel.h"
#include "gui/MainWindow.h"
#include "gui/WaitCursor.h"
#include "gui/pages/JobTablePage.h"
#include "gui/pages/SettingsPage.h"
#include "gui/settings/AgentSettingsPage.h"

namespace arkwell::gui {

using core::DetailField;
using core::TFenP;

namespace {

constexpr int kShowMinimised = 2;
// Index of the window's status pane that carries the agent's short status or N/A.
constexpr int kStatusPane = 3;
// How long the registry's "does it answer" probe waits: part of a state
// query, which the schedule timer makes every few seconds.
constexpr int kProbeMs = 300;

// The ten value labels the agent's progress goes into.
constexpr DetailField kAgentValues[] = {
    DetailField::Action,     DetailField::ToFrom,      DetailField::Mode, DetailField::JobsDone,
    DetailField::TotalFiles, DetailField::TotalBytes,  DetailField::Time, DetailField::CurrentBackup,
    DetailField::Status,     DetailField::CurrentFile,
};

}  // namespace

// The link starts on agent::statusPort()'s port and is moved to the settings' port whenever the
// agent is started from here. The controller is the window's child, so Qt deletes it with the
// window.
AgentController::AgentController(MainWindow& window, AgentSettingsPage& page, QProgressBar& indicator,
                                 QTimer& pollTimer)
    : QObject(&window),
      window_(window),
      page_(page),
      indicator_(indicator),
      pollTimer_(pollTimer),
      link_(std::make_unique<agent::AgentLink>(agent::statusPort())) {
  connect(&page_, &AgentSettingsPage::installRequested, this, &AgentController::install);
  connect(&page_, &AgentSettingsPage::uninstallRequested, this, &AgentController::uninstall);
  connect(&page_, &AgentSettingsPage::startStopRequested, this, &AgentController::startStop);
  connect(&pollTimer_, &QTimer::timeout, this, &AgentController::pollTick);
}

AgentController::~AgentController() = default;

// Example: text(349, "Service installed") gives the table's text, or the fallback while entry 349
// still holds its placeholder. With no fallback, the placeholder itself comes back.
QString AgentController::text(int number, const QString& fallback) const {
  const QString t = window_.texts()[number];
  return !fallback.isEmpty() && t == text::TextTable::placeholder(number) ? fallback : t;
}

void AgentController::settle(int ms) {
  core::waitRepaintingOnly(ms);
}

void AgentController::setManager(std::unique_ptr<agent::ServiceManager> manager) {
  manager_ = std::move(manager);
  window_.settingsPage()->setSubPageVisible(SettingsPage::kAgent, available());
  indicator_.setVisible(available());
}

void AgentController::startupStep(bool firstStart) {
  // If the service manager cannot be made, the error is shown and manager_ keeps its previous
  // value, so setManager below hides the agent page when that value was empty.
  try {
    // The registry back end counts an agent as running only once its status
    // port answers, so a foreign program on the port is never taken for it.
    takePortFromSettings();
    // The probe opens its own short-lived link on the current port and needs a full exchange, not
    // just an open socket.
    manager_ = agent::makeServiceManager([this] {
      agent::AgentLink probe(port(), kProbeMs);
      return probe.open() && probe.exchange();
    });
  } catch (const agent::ServiceError& e) {
    window_.showMessage(core::DialogIcon::Error,
                        QStringLiteral("error connecting to servicemanager\n") + QString::fromUtf8(e.what()));
  }
  setManager(std::move(manager_));
  if (!available()) return;
  // The request is cleared only after installing and starting, so a failed write leaves it set and
  // the next start installs again.
  if (firstStart || core::readServiceInstallRequest(TFenP.SettingsFile, false)) {
    install();
    startStop();
    try {
      core::writeServiceInstallRequest(TFenP.SettingsFile, false);
    } catch (const core::CoreError& e) {
      window_.showMessage(core::DialogIcon::Error, e.message());
    }
  }
  detect(false);
  // Nothing else starts the agent after a reboot without a service manager
  // of the system's; the window is there now.
  if (window_.AgentInstalled && manager_->QueryState() == agent::kStateStopped) {
    // Settings are saved and the port taken before the start, so the agent and the link read the
    // same configuration. On failure, tellTakeOver shows text 463 at once and marks the notice as
    // given.
    try {
      window_.SaveAllSettings();
      takePortFromSettings();
      manager_->start();
      window_.setSettingsChanged(false);
    } catch (const agent::ServiceError& e) {
      tellTakeOver(text(463) + QLatin1Char(' ') + QString::fromUtf8(e.what()));
    }
    showAgentState();
  }
}

// Example with takeOverMs 10000: an agent silent for 4 s keeps the schedule (false). At 12 s the
// window takes over (true) and names the cause once, since takeOverTold_ stays set until exchange
// gets an answer. A silence timer never started also returns false.
bool AgentController::windowSchedules() {
  if (!window_.AgentInstalled) return true;
  if (!silentSince_.isValid() || silentSince_.elapsed() < takeOverMs) return false;
  if (!takeOverTold_) tellTakeOver(text(461) + QLatin1Char(' ') + silenceCause());
  return true;
}

void AgentController::takePortFromSettings() {
  link_->setPort(agent::statusPort(window_.data().settings.agentPort));
}

// Checks from the manager outward. First comes the manager's own error for an unknown state, then
// a stopped agent with its last log line or a journal hint. Then a fresh probe on the port tells
// apart no listener, another user's listener and another program's listener. If the probe answers,
// the status link's last error is the cause.
QString AgentController::silenceCause() {
  const quint16 port = this->port();
  int state = agent::kStateUnknown;
  QString stateError;
  if (manager_) {
    state = manager_->QueryState();
    stateError = manager_->stateError();
  }
  if (state == agent::kStateUnknown && !stateError.isEmpty()) return stateError;
  if (state == agent::kStateStopped) {
    QString cause = QStringLiteral("the agent is not running");
    if (manager_->backend() == QLatin1String("registry")) {
      // What the agent said last before it ended (its port taken, a bad configuration).
      QFile log(agent::RegistryServiceManager::logFile());
      if (log.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
        if (!lines.isEmpty() && !lines.last().isEmpty()) {
          cause += QStringLiteral(" (%1: %2)").arg(log.fileName(), QString::fromLocal8Bit(lines.last()).trimmed());
        }
      }
    } else {
      cause += QStringLiteral(" (see journalctl --user -u %1)").arg(QLatin1String(agent::kAgentServiceName));
    }
    return cause;
  }
  agent::AgentLink probe(port, agent::AgentLink::kTimeoutMs);
  if (!probe.open()) {
    if (probe.heldByOtherUser())
      return QStringLiteral("127.0.0.1:%1 is held by another user (%2)").arg(port).arg(probe.error());
    return QStringLiteral("nothing answers on 127.0.0.1:%1 (%2)").arg(port).arg(probe.error());
  }
  if (!probe.exchange()) {
    return QStringLiteral("127.0.0.1:%1 is held by another program (%2)").arg(port).arg(probe.error());
  }
  return link_->error();
}

void AgentController::tellTakeOver(const QString& cause) {
  takeOverTold_ = true;
  const QString message = cause + QLatin1Char('\n') + text(462);
  indicator_.setToolTip(message);
  window_.showMessage(core::DialogIcon::Warning, message);
}

// A ServiceError while asking counts as not installed, with its text as the reason.
void AgentController::detect(bool afterInstall) {
  QString reason;
  bool installed = false;
  try {
    installed = manager_->isInstalled();
    if (!installed)
      reason = QStringLiteral("%1 is not registered with the %2 service manager")
                   .arg(QLatin1String(agent::kAgentServiceName), manager_->backend());
  } catch (const agent::ServiceError& e) {
    reason = QString::fromUtf8(e.what());
  }
  if (installed) {
    page_.statusLabel()->setText(text(349, afterInstall ? QStringLiteral("Service installed") : QString()));
    window_.AgentInstalled = true;
    // Started only when not yet running, so the take-over countdown begins at the first detection
    // and later ones do not reset it.
    if (!silentSince_.isValid()) silentSince_.start();
    page_.installButton()->setEnabled(false);
    page_.uninstallButton()->setEnabled(true);
    page_.startStopButton()->setEnabled(true);
    // Not restarted while the window closes, so a late detection does not undo closing.
    if (!pollTimer_.isActive() && !window_.Closing) pollTimer_.start();
    // Found running (the window reopened while the agent works): the runs
    // and the immediate timer are the agent's from the start, not after the
    // first state query.
    showAgentState();
  } else {
    window_.showMessage(core::DialogIcon::Error, QStringLiteral("Error: ") + reason +
                                                     QStringLiteral("\n\rService (nog) niet geinstalleerd.\n\r") +
                                                     QStringLiteral("Zie Opties / NTService"));
    page_.statusLabel()->setText(text(348, afterInstall ? QStringLiteral("Service NOT installed") : QString()));
    window_.AgentInstalled = false;
    page_.installButton()->setEnabled(true);
    page_.uninstallButton()->setEnabled(false);
    page_.startStopButton()->setEnabled(false);
    // Only an install attempt stops the poll timer; a start-up detection of a missing agent leaves
    // it as it was.
    if (afterInstall) pollTimer_.stop();
  }
  // The marker about settings the agent has not taken only means something with an agent.
  window_.setSettingsChanged(window_.SettingsChanged);
}

// Runs the agent program with /install /silent and waits. Its errors are ignored because
// detect(true), after settleMs, reports the outcome.
void AgentController::install() {
  const QString program = TFenP.AgentExecutable;
  if (!QFileInfo(program).isFile()) {
    window_.showMessage(core::DialogIcon::Error, QStringLiteral("service executable not found:\n\r") + program);
    return;
  }
  try {
    core::RunAndWait(program, QStringLiteral("/install /silent"), kShowMinimised);
  } catch (const core::CoreError&) {
    // What became of it shows in the detection below.
  }
  settle(settleMs);
  if (manager_) detect(true);
}

void AgentController::remove() {
  // Stopping and settling first gives the agent time to end before the uninstall run.
  if (agentIsRunning()) {
    stopAgent();
    window_.AgentRunning = false;
    settle(settleMs);
    QApplication::processEvents();
  }
  if (!window_.AgentInstalled) return;
  QApplication::processEvents();
  try {
    core::RunAndWait(TFenP.AgentExecutable, QStringLiteral("/uninstall /silent"), kShowMinimised);
  } catch (const core::CoreError& e) {
    window_.showMessage(core::DialogIcon::Error, e.message());
  }
  window_.AgentInstalled = false;
  // Polling and the link end here, and pollTick would not restart the timer anyway while
  // AgentInstalled is false.
  pollTimer_.stop();
  link_->close();
  try {
    core::writeServiceInstallRequest(TFenP.SettingsFile, true);
  } catch (const core::CoreError& e) {
    window_.showMessage(core::DialogIcon::Error, e.message());
  }
  window_.setSettingsChanged(window_.SettingsChanged);
}

void AgentController::uninstall() {
  // All three buttons are disabled before the notice, and the window then closes by command.
  remove();
  page_.uninstallButton()->setEnabled(false);
  page_.installButton()->setEnabled(false);
  page_.startStopButton()->setEnabled(false);
  window_.showMessage(core::DialogIcon::Information,
                      QStringLiteral("ArkwellBackup will be stopped to release the Service."));
  window_.closeByCommand();
}

void AgentController::startStop() {
  // The caption stays empty and label 347 shows until showAgentState writes the next state.
  page_.startStopButton()->setText(QString());
  page_.statusLabel()->setText(text(347));
  if (agentIsRunning()) {
    stopAgent();
  } else {
    startAgent();
  }
}

void AgentController::actStart() {
  // processEvents lets the disabled action repaint before the start blocks; the wait cursor lasts
  // until startAgent returns.
  const WaitCursor wait;
  window_.action(QStringLiteral("ActStartService"))->setEnabled(false);
  QApplication::processEvents();
  startAgent();
}

void AgentController::actStop() {
  const WaitCursor wait;
  window_.action(QStringLiteral("actStopService"))->setEnabled(false);
  QApplication::processEvents();
  stopAgent();
}

bool AgentController::agentIsRunning() {
  return manager_ && manager_->IsRunning();
}

void AgentController::startAgent() {
  if (!manager_) return;
  try {
    // Settings are written first so the agent starts with the current configuration, and the
    // changed marker is cleared only on success.
    window_.SaveAllSettings();
    takePortFromSettings();
    manager_->start();
    window_.AgentRunning = true;
    window_.setSettingsChanged(false);
  } catch (const agent::ServiceError& e) {
    window_.AgentRunning = false;
    window_.showMessage(core::DialogIcon::Error, QString::fromUtf8(e.what()));
  }
}

void AgentController::stopAgent() {
  if (!manager_) return;
  try {
    manager_->stop();
  } catch (const agent::ServiceError& e) {
    window_.showMessage(core::DialogIcon::Error, QString::fromUtf8(e.what()));
  }
  // Set even when stop threw, and the run buttons a busy agent held are given back.
  window_.AgentRunning = false;
  releaseRunButtons();
}

void AgentController::showAgentState() {
  if (!manager_) return;
  int state = agent::kStateUnknown;
  try {
    state = manager_->QueryState();
  } catch (const agent::ServiceError&) {
    state = agent::kStateUnknown;
  }
  struct Row {
    int label;
    int button;  // 0: no caption, disabled
    bool stopAction;
    bool startAction;
    QColor colour;
  };
  // This default row covers any state other than unknown, stopped or running: grey, no caption and
  // both actions off. Stopped offers start (text 340, red); running offers stop (text 341, green).
  Row row{353, 0, false, false, QColor(192, 192, 192)};
  if (state == agent::kStateUnknown) row = {348, 0, false, false, QColor(128, 128, 128)};
  if (state == agent::kStateStopped) row = {352, 340, false, true, QColor(255, 0, 0)};
  if (state == agent::kStateRunning) row = {351, 341, true, false, QColor(0, 255, 0)};

  page_.statusLabel()->setText(text(row.label));
  page_.startStopButton()->setText(row.button != 0 ? text(row.button) : QString());
  page_.startStopButton()->setEnabled(row.button != 0);
  window_.action(QStringLiteral("actStopService"))->setEnabled(row.stopAction);
  window_.action(QStringLiteral("ActStartService"))->setEnabled(row.startAction);
  const bool running = state == agent::kStateRunning;
  // A bar without range animates: the agent at work.
  indicator_.setRange(0, running ? 0 : 1);
  indicator_.setEnabled(running);
  indicator_.setToolTip(text(row.label));
  indicator_.setProperty("colour", row.colour);
  indicator_.setStyleSheet(QStringLiteral("QProgressBar { background-color: %1; } QProgressBar::chunk "
                                          "{ background-color: %1; }")
                               .arg(row.colour.name()));
  // A stopped agent closes the link and frees the run buttons. A running one gets the link opened
  // if it is closed, so polling can reach it.
  if (state == agent::kStateStopped) {
    window_.AgentRunning = false;
    link_->close();
    releaseRunButtons();
  } else if (running) {
    window_.AgentRunning = true;
    if (!link_->isOpen()) link_->open();
  }
}

// The disk page's full button stands for all four run buttons, which setRunButtonsEnabled always
// switches together.
bool AgentController::runButtonsEnabled() const {
  return window_.diskBackupPage()->fullButton()->isEnabled();
}

void AgentController::setRunButtonsEnabled(bool enabled) {
  for (JobTablePage* page : {window_.diskBackupPage(), window_.ftpBackupPage()}) {
    page->fullButton()->setEnabled(enabled);
    page->incrementalButton()->setEnabled(enabled);
  }
  // buttonsHeld_ records that the agent switched them off, so releaseRunButtons only undoes such a
  // hold.
  buttonsHeld_ = !enabled;
}

void AgentController::releaseRunButtons() {
  // An agent gone while busy must not leave the run buttons dead: the window runs them now.
  if (buttonsHeld_) setRunButtonsEnabled(true);
}

bool AgentController::exchange() {
  QLabel* pane = window_.statusPane(kStatusPane);
  // No agent counts as success, because there is nothing to poll.
  if (!window_.AgentInstalled) {
    window_.AgentRunning = false;
    pane->setText(QStringLiteral("N/A"));
    return true;
  }
  if (!link_->exchange()) {
    // Started only if not already running, so the silence keeps counting from the last answer
    // rather than from this failed poll.
    if (!silentSince_.isValid()) silentSince_.start();
    window_.AgentRunning = false;
    page_.stateLabel()->setText(QStringLiteral("N/A"));
    pane->setText(QStringLiteral("N/A"));
    releaseRunButtons();
    return false;
  }
  // The agent answers: the schedule is its own again.
  silentSince_.restart();
  takeOverTold_ = false;
  const agent::AgentDisplay d = agent::agentDisplay(link_->reply(), window_.texts(), core::currentDateTime());
  page_.currentlyLabel()->setText(d.currentlyLine);
  pane->setText(d.statusPane);
  page_.stateLabel()->setText(d.stateLabel);
  // Buttons go off on each busy reply but back on only when they are off.
  if (!d.runButtonsEnabled) {
    setRunButtonsEnabled(false);
  } else if (!runButtonsEnabled()) {
    setRunButtonsEnabled(true);
  }
  DetailsPanel* details = window_.detailsPanel();
  details->setValue(DetailField::Action, d.action);
  details->setValue(DetailField::ToFrom, d.toFrom);
  details->setValue(DetailField::CurrentBackup, d.currentBackup);
  details->setValue(DetailField::JobsDone, d.jobs);
  details->setValue(DetailField::Mode, d.mode);
  details->setValue(DetailField::TotalFiles, d.files);
  details->setValue(DetailField::TotalBytes, d.bytes);
  // An empty time leaves the label as it was.
  if (!d.time.isEmpty()) details->setValue(DetailField::Time, d.time);
  window_.AgentRunning = true;
  return true;
}

void AgentController::pollTick() {
  // Stopped first so a slow exchange cannot stack up ticks. It is restarted only while installed
  // and not closing, so remove and closing end polling.
  pollTimer_.stop();
  exchange();
  if (!window_.Closing && window_.AgentInstalled) pollTimer_.start();
}

bool AgentController::sendCommand(int32_t command) {
  // A link the state query has not opened yet (the agent was just started) is opened here.
  if (link_->open() && link_->exchange(command)) {
    page_.stateLabel()->setText(text(link_->reply().Busy ? 337 : 338));
    return true;
  }
  page_.stateLabel()->setText(QStringLiteral("??"));
  return false;
}

bool AgentController::handOver(int32_t command) {
  if (!window_.AgentRunning) return false;
  // For backup commands from kFullDiskBackup to kIncrementalFtpBackup, the ten agent value fields
  // and the last result are cleared first, so old values do not show under the new run.
  if (command >= agent::kFullDiskBackup && command <= agent::kIncrementalFtpBackup) {
    for (DetailField field : kAgentValues) window_.detailsPanel()->setValue(field, QString());
    window_.progressPanel()->setResult(QString());
  }
  // A failed send only brings a warning. true is still returned, so the window does not start the
  // run itself.
  if (!sendCommand(command)) {
    window_.showMessage(core::DialogIcon::Warning, link_->error());
  }
  return true;
}

}  // namespace arkwell::gui
