#pragma once
// The agent without a service manager: our own registration in
// $XDG_CONFIG_HOME/arkwellbackup/services/arkwellbackupagent/ (~/.config when
// unset) holding
//   registration.json  service name, executable, arguments
//   agent.pid          pid of the running agent (written at start; the agent
//                      may rewrite it with its own pid)
//   agent.log          the agent's standard output and error, appended
// and, from install to uninstall, an XDG autostart entry
// $XDG_CONFIG_HOME/autostart/arkwellbackupagent.desktop that runs the
// executable with "/start" at login, which starts the registered agent as
// start() does: nothing else would start it after a reboot.
// start() launches the executable detached in a session of its own; stop()
// sends SIGTERM to the agent's process group, waits, then SIGKILL. A pid only
// counts when that process still runs the registered executable, so a stale
// pid file never points at somebody else's process.
#include <chrono>

#include "agent/ServiceManager.h"

namespace arkwell::agent {

class RegistryServiceManager : public ServiceManager {
 public:
  // `agentAnswers`: whether a live agent is ready (its status port answers);
  // empty means alive is enough. `stopGrace`: how long stop() waits after
  // SIGTERM before it kills.
  explicit RegistryServiceManager(std::function<bool()> agentAnswers = {},
                                  std::chrono::milliseconds stopGrace = kAgentStopGrace);

  QString backend() const override { return QStringLiteral("registry"); }
  void install(const QString& executable, const QStringList& arguments) override;
  void uninstall() override;
  bool isInstalled() const override;
  void start() override;
  void stop() override;
  // kStateRunning when the agent process lives and answers, kStateStartPending
  // while it lives but does not answer yet, kStateStopped otherwise (a stale
  // pid file is removed).
  int QueryState() override;

  static QString folder();
  static QString registrationFile();
  static QString pidFile();
  static QString logFile();
  static QString autostartFile();

 private:
  struct Registration {
    QString executable;
    QStringList arguments;
  };
  Registration readRegistration() const;
  // Pid of the live agent, or 0; removes a pid file that names no live agent.
  qint64 livePid(const QString& executable);

  std::function<bool()> agentAnswers_;
  std::chrono::milliseconds stopGrace_;
};

// The Exec= value of a desktop entry for `executable` and `arguments`:
// words quoted and escaped so that the session hands the program exactly
// these strings.
QString desktopExecLine(const QString& executable, const QStringList& arguments);

}  // namespace arkwell::agent
