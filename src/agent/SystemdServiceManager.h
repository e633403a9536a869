#pragma once
// The agent as the systemd user unit "arkwellbackupagent.service", in
// $XDG_CONFIG_HOME/systemd/user (~/.config when unset). Every action runs
// "systemctl --user ..." (the systemctl found first on PATH) and waits for it
// a bounded time; a failing or hanging systemctl throws ServiceError naming
// the command line and what systemctl said.
#include "agent/ServiceManager.h"

namespace arkwell::agent {

inline constexpr char kAgentUnitName[] = "arkwellbackupagent.service";

class SystemdServiceManager : public ServiceManager {
 public:
  QString backend() const override { return QStringLiteral("systemd"); }
  void install(const QString& executable, const QStringList& arguments) override;
  void uninstall() override;
  bool isInstalled() const override;
  void start() override;
  void stop() override;
  int QueryState() override;

  // Full path of the unit file.
  static QString unitFile();
};

// The ExecStart= value for `executable` and `arguments`: words quoted and
// escaped so that systemd hands the program exactly these strings ("%" and
// "$" doubled, quotes and backslashes escaped inside double quotes).
QString systemdExecLine(const QString& executable, const QStringList& arguments);

// Runs "systemctl --user <arguments>" and returns its standard output; throws
// ServiceError when systemctl is missing, fails, or takes longer than
// `timeoutMs`.
QByteArray runSystemctl(const QStringList& arguments, int timeoutMs);

}  // namespace arkwell::agent
