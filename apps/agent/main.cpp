// The agent "ArkwellBackupService": "/install /silent" and "/uninstall
// /silent" register and remove the service and end, "/start" (the login's
// autostart entry) starts the registered service and ends; without switches it is
// the service itself: it reads the configuration the window wrote, answers
// the status link, runs the backups asked of it, its schedule and its watched
// folders until SIGTERM, which ends the running backup at its next block.
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

#include "agent/AgentConfig.h"
#include "agent/AgentService.h"
#include "agent/ServiceManager.h"
#include "core/CoreError.h"
#include "core/Paths.h"
#include "core/SingleInstance.h"
#include "core/SystemFolders.h"
#include "core/TerminationSignals.h"

namespace {

void say(const QString& text) {
  std::fprintf(stderr, "ArkwellBackupService: %s\n", qPrintable(text));
}

int manageService(const QString& action) {
  using namespace arkwell;
  try {
    const std::unique_ptr<agent::ServiceManager> manager = agent::makeServiceManager();
    if (!manager) {
      say(QStringLiteral("no service manager on this system (ARKWELLBACKUP_SERVICES=none)"));
      return 1;
    }
    if (action == QLatin1String("/install")) {
      manager->install(QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath(), {});
    } else if (action == QLatin1String("/start")) {
      manager->start();
    } else {
      manager->uninstall();
    }
    return 0;
  } catch (const std::exception& e) {
    say(QString::fromUtf8(e.what()));
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace arkwell;
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("ArkwellBackupService"));
  const QStringList arguments = QCoreApplication::arguments().mid(1);
  for (const QString& action : {QStringLiteral("/install"), QStringLiteral("/uninstall"), QStringLiteral("/start")}) {
    if (arguments.contains(action, Qt::CaseInsensitive)) return manageService(action);
  }
  if (!arguments.isEmpty()) {
    say(QStringLiteral("unknown switches: %1 (use /install /silent, /uninstall /silent or /start)")
            .arg(arguments.join(' ')));
    return 2;
  }

  const int failures = core::InitPaths(QCoreApplication::applicationFilePath());
  if (failures & core::kDataFolderNotCreated) {
    say(QStringLiteral("cannot create the data folder %1").arg(core::TFenP.DataFolder));
    return 1;
  }
  // One agent per data folder: a second one would fight over the port and the archives.
  core::SingleInstance instance(core::SingleInstance::serverName(core::TFenP.DataFolder + QStringLiteral("/agent")));
  if (instance.handOverOrListen(arguments)) {
    say(QStringLiteral("an agent already runs for %1").arg(core::TFenP.DataFolder));
    return 1;
  }

  agent::AgentConfig config;
  try {
    config = agent::readAgentConfig(core::TFenP.AgentConfigFile);
  } catch (const core::CoreError& e) {
    say(e.message());
    return 1;
  }
  const quint16 port = agent::statusPort(config.data.settings.agentPort);
  agent::AgentService service(std::move(config));
  QString error;
  if (!service.start(port, &error)) {
    say(error);
    return 1;
  }
  say(QStringLiteral("listening on 127.0.0.1:%1, data folder %2").arg(service.port()).arg(core::TFenP.DataFolder));
  core::TerminationSignals termination;
  QObject::connect(&termination, &core::TerminationSignals::terminationRequested, &app, [&](int signalNumber) {
    say(QStringLiteral("signal %1: stopping").arg(signalNumber));
    service.stop();
    say(QStringLiteral("stopped"));
    QCoreApplication::quit();
  });
  return QCoreApplication::exec();
}
