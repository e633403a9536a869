#pragma once
// The window as the agent's console: finds the agent at start (and installs
// and starts it when asked), installs, removes, starts and stops it through
// the service manager, shows its state every few seconds, polls its status
// link every half second and shows the reply, and hands it the runs asked
// for while it runs. Window thread only; every wait is bounded.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>

#include "agent/AgentLink.h"
#include "agent/ServiceManager.h"

class QAction;
class QProgressBar;

namespace arkwell::gui {

class AgentSettingsPage;
class MainWindow;

class AgentController : public QObject {
  Q_OBJECT
 public:
  static constexpr int kSettleMs = 2000;  // after the agent program installed or stopped it
  // An installed agent silent this long leaves the schedule to the window.
  static constexpr int kTakeOverMs = 10000;

  AgentController(MainWindow& window, AgentSettingsPage& page, QProgressBar& indicator, QTimer& pollTimer);
  ~AgentController() override;

  // Whether this system has a service manager for the agent at all.
  bool available() const { return manager_ != nullptr; }
  agent::ServiceManager* manager() const { return manager_.get(); }
  // Another service manager (tests, a system without one); shows the agent page.
  void setManager(std::unique_ptr<agent::ServiceManager> manager);
  agent::AgentLink& link() { return *link_; }
  // The port of the agent's status link: the settings' port when the window
  // started or last started the agent (ARKWELLBACKUP_AGENT_PORT overrides it).
  quint16 port() const { return link_->port(); }

  // Start-up: the agent page only with a service manager; at a first start
  // or with "Install" set, install and start the agent and write "Install"
  // back as false; then the detection, and an installed agent that is not
  // running is started.
  void startupStep(bool firstStart);
  // Whether the window runs the schedule itself: no agent is installed, or
  // the installed one has not answered for `takeOverMs` (it could not be
  // started, it ended, something else holds its port). The window says so
  // once, naming the cause, and schedules until the agent answers again.
  bool windowSchedules();
  // Looks the agent up and sets AgentInstalled and the page's buttons.
  void detect(bool afterInstall);

  // The page's buttons and the toolbar's actions.
  void install();
  void uninstall();
  void startStop();
  void actStart();
  void actStop();
  // Stops and removes the agent; the next start of the program installs it again.
  void remove();

  bool agentIsRunning();
  void startAgent();
  void stopAgent();
  // The state row of the service manager on the page, the actions and the
  // indicator; opens or closes the link.
  void showAgentState();

  // One status exchange and its display; false when the agent did not answer.
  bool exchange();
  // The poll timer: one exchange, then the next half a second later.
  void pollTick();
  // One exchange carrying `command`; false when it did not reach the agent.
  bool sendCommand(int32_t command);
  // A run button while the agent runs: the agent is asked instead (true);
  // false when the window runs it itself.
  bool handOver(int32_t command);

  // How long installing and stopping settle before the state is read.
  int settleMs = kSettleMs;
  int takeOverMs = kTakeOverMs;

 private:
  void settle(int ms);
  QString text(int number, const QString& fallback = {}) const;
  void setRunButtonsEnabled(bool enabled);
  bool runButtonsEnabled() const;
  // Gives back the run buttons a busy agent had taken.
  void releaseRunButtons();
  // Why the installed agent does not answer, as far as can be told.
  QString silenceCause();
  // The window takes the schedule over: said once until the agent answers.
  void tellTakeOver(const QString& cause);
  // The port the agent reads from the configuration just written.
  void takePortFromSettings();

  MainWindow& window_;
  AgentSettingsPage& page_;
  QProgressBar& indicator_;
  QTimer& pollTimer_;
  std::unique_ptr<agent::ServiceManager> manager_;
  std::unique_ptr<agent::AgentLink> link_;
  bool buttonsHeld_ = false;   // the run buttons are off because the agent is busy
  QElapsedTimer silentSince_;  // since the agent last answered, or was found installed
  bool takeOverTold_ = false;
};

}  // namespace arkwell::gui
