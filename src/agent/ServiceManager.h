#pragma once
// Installs, starts, stops and queries the agent service "arkwellbackupagent".
// Two back ends share this interface: a systemd user unit where the user's
// systemd manager answers, else a small registry of our own (see
// RegistryServiceManager). Window thread only; every call blocks for a
// bounded time. Failures throw ServiceError.
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

namespace arkwell::agent {

inline constexpr char kAgentServiceName[] = "arkwellbackupagent";

// How long a stop lets the agent end by itself before it is killed: its stop
// stores the waiting files of the immediate backup first, about 10 ms a file
// on a busy small machine (1,000 files in 10 s, 5,000 in 51 s), so this
// covers some 30,000. What waits beyond it is stored at the next start.
inline constexpr std::chrono::seconds kAgentStopGrace{300};

// Service states as the window shows them.
enum ServiceState : int {
  kStateUnknown = -1,  // the state could not be read
  kStateStopped = 1,
  kStateStartPending = 2,
  kStateStopPending = 3,
  kStateRunning = 4,
};

// A service operation failed; the message names the unit, registration file
// or process involved and the reason.
class ServiceError : public std::runtime_error {
 public:
  explicit ServiceError(const QString& message);
};

class ServiceManager {
 public:
  virtual ~ServiceManager() = default;

  // "systemd" or "registry".
  virtual QString backend() const = 0;

  // Registers the service: `executable` (an absolute path to an existing
  // program) is started with `arguments` in service mode. An existing
  // registration is replaced.
  virtual void install(const QString& executable, const QStringList& arguments) = 0;
  // Stops the service when it runs and removes the registration.
  virtual void uninstall() = 0;
  virtual bool isInstalled() const = 0;
  // Starts the service; nothing happens when it runs already.
  virtual void start() = 0;
  // Stops the service and returns once it has stopped (bounded wait).
  virtual void stop() = 0;
  // One of ServiceState; kStateUnknown when the state cannot be read (not
  // installed, the service manager failed), with the reason in stateError().
  virtual int QueryState() = 0;
  bool IsRunning() { return QueryState() == kStateRunning; }
  // Why the last QueryState gave kStateUnknown; empty after a readable state.
  QString stateError() const { return stateError_; }

 protected:
  QString stateError_;
};

// $XDG_CONFIG_HOME, or ~/.config when it is unset or empty: where both back
// ends keep their files.
QString userConfigHome();

// Install refuses anything but an executable file given by its full path;
// the error names `registration` (the unit or registration file).
void requireProgram(const QString& executable, const QString& registration);

// The back end chosen by ARKWELLBACKUP_SERVICES: "systemd", "registry", or
// "none" (nullptr: no agent at all). Unset or empty: systemd when the user's
// systemd manager answers "systemctl --user show-environment" within a few
// seconds, else the registry. `agentAnswers` tells the registry whether a live
// agent is ready (its status port answers); by default being alive is enough.
// Throws ServiceError for any other value of the variable.
std::unique_ptr<ServiceManager> makeServiceManager(std::function<bool()> agentAnswers = {});

}  // namespace arkwell::agent
