#include "agent/ServiceManager.h"

#include <QDir>
#include <QFileInfo>

#include "agent/RegistryServiceManager.h"
#include "agent/SystemdServiceManager.h"

namespace arkwell::agent {

namespace {

constexpr char kBackendVariable[] = "ARKWELLBACKUP_SERVICES";
// A user manager that answers at all answers at once; a session without one
// fails fast. The bound only guards against a hung bus.
constexpr int kProbeTimeoutMs = 5000;

bool userSystemdAnswers() {
  try {
    runSystemctl({QStringLiteral("show-environment")}, kProbeTimeoutMs);
    return true;
  } catch (const ServiceError&) {
    // No systemctl, no user bus (root in a container, no login session): the
    // registry takes over, which is what this probe is for.
    return false;
  }
}

}  // namespace

QString userConfigHome() {
  // A relative value is invalid and ignored, as the base directory rules say.
  const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (!configured.isEmpty() && QDir::isAbsolutePath(configured)) return configured;
  return QDir::homePath() + QStringLiteral("/.config");
}

void requireProgram(const QString& executable, const QString& registration) {
  const QFileInfo program(executable);
  if (!program.isAbsolute() || !program.isFile() || !program.isExecutable()) {
    throw ServiceError(
        QStringLiteral("Cannot install %1: the agent program %2 is not an executable file given by its full path")
            .arg(registration, executable));
  }
}

ServiceError::ServiceError(const QString& message) : std::runtime_error(message.toStdString()) {}

std::unique_ptr<ServiceManager> makeServiceManager(std::function<bool()> agentAnswers) {
  const QString choice = qEnvironmentVariable(kBackendVariable);
  if (choice == QLatin1String("none")) return nullptr;
  if (choice == QLatin1String("systemd")) return std::make_unique<SystemdServiceManager>();
  if (choice == QLatin1String("registry")) return std::make_unique<RegistryServiceManager>(std::move(agentAnswers));
  if (!choice.isEmpty()) {
    throw ServiceError(QStringLiteral("%1=\"%2\" is not a service back end; use systemd, registry or none")
                           .arg(QLatin1String(kBackendVariable), choice));
  }
  if (userSystemdAnswers()) return std::make_unique<SystemdServiceManager>();
  return std::make_unique<RegistryServiceManager>(std::move(agentAnswers));
}

}  // namespace arkwell::agent
