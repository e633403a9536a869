/*
 * Drives the user's systemd manager for the agent. install writes a unit file under the user's
 * config folder and has systemctl reload and enable it. uninstall disables, stops and deletes the
 * unit, and start, stop and QueryState each run one systemctl command. Every call goes through
 * runSystemctl, which adds --user, blocks for a bounded time, and turns a missing program, a hang
 * or a non-zero exit into ServiceError. systemdExecLine quotes the ExecStart line so that systemd
 * splits it back into the given program and arguments.
 */
#include "agent/SystemdServiceManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "core/AtomicWrite.h"

namespace arkwell::agent {

namespace {

// Only trips when systemctl itself hangs.
constexpr int kSystemctlTimeoutMs = 30000;
// systemctl stop waits for the unit to end, which systemd allows the stop grace.
constexpr int kSystemctlStopTimeoutMs =
    static_cast<int>(std::chrono::milliseconds(kAgentStopGrace).count()) + kSystemctlTimeoutMs;

// Characters that make systemd split or unescape a word.
bool needsQuotes(const QString& word) {
  // An empty argument must be written as "" or it would vanish from the line.
  if (word.isEmpty()) return true;
  for (const QChar c : word) {
    if (c.isSpace() || c == u'"' || c == u'\'' || c == u'\\') return true;
  }
  // A lone ";" is quoted so that systemd does not take it as a separator between command lines.
  return word == QLatin1String(";");
}

QString quoteWord(QString word) {
  // Specifiers and variables are expanded before the line is split.
  word.replace(u'%', QLatin1String("%%"));
  word.replace(u'$', QLatin1String("$$"));
  if (!needsQuotes(word)) return word;
  QString quoted = QStringLiteral("\"");
  for (const QChar c : word) {
    // Inside quotes, only a backslash or a double quote needs a backslash in front of it, and
    // control characters take their C escapes: my "dir" becomes "my \"dir\"".
    if (c == u'\\' || c == u'"') {
      quoted += u'\\';
      quoted += c;
    } else if (c == u'\n') {
      quoted += QLatin1String("\\n");
    } else if (c == u'\t') {
      quoted += QLatin1String("\\t");
    } else if (c == u'\r') {
      quoted += QLatin1String("\\r");
    } else {
      quoted += c;
    }
  }
  return quoted + u'"';
}

QString unitArg() {
  return QLatin1String(kAgentUnitName);
}

}  // namespace

QString systemdExecLine(const QString& executable, const QStringList& arguments) {
  QStringList words{quoteWord(executable)};
  for (const QString& a : arguments) words << quoteWord(a);
  return words.join(u' ');
}

QByteArray runSystemctl(const QStringList& arguments, int timeoutMs) {
  // --user always comes first, so every call addresses the user's manager and never the system
  // one.
  const QStringList all = QStringList{QStringLiteral("--user")} + arguments;
  const QString commandLine = QStringLiteral("systemctl ") + all.join(u' ');
  const QString program = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
  if (program.isEmpty()) throw ServiceError(QStringLiteral("%1: systemctl was not found on PATH").arg(commandLine));

  QProcess process;
  // Standard input is the null device, so systemctl cannot sit waiting for input.
  process.setStandardInputFile(QProcess::nullDevice());
  process.start(program, all);
  if (!process.waitForStarted(timeoutMs)) {
    throw ServiceError(
        QStringLiteral("%1: %2 could not be started: %3").arg(commandLine, program, process.errorString()));
  }
  if (!process.waitForFinished(timeoutMs)) {
    // The process is killed and waited for again, so it is not left running behind the thrown
    // error. The message rounds down to whole seconds, so 330,000 ms reads as 330 s.
    process.kill();
    process.waitForFinished(timeoutMs);
    throw ServiceError(QStringLiteral("%1: no answer within %2 s").arg(commandLine).arg(timeoutMs / 1000));
  }
  const QByteArray output = process.readAllStandardOutput();
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    // Any text systemctl wrote to stderr is appended after a colon, so the reason reaches the
    // caller.
    const QString said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    const QString how = process.exitStatus() == QProcess::NormalExit
                            ? QStringLiteral("exit code %1").arg(process.exitCode())
                            : QStringLiteral("crashed");
    throw ServiceError(
        QStringLiteral("%1 failed (%2)%3").arg(commandLine, how, said.isEmpty() ? QString() : ": " + said));
  }
  return output;
}

QString SystemdServiceManager::unitFile() {
  return userConfigHome() + QStringLiteral("/systemd/user/") + QLatin1String(kAgentUnitName);
}

void SystemdServiceManager::install(const QString& executable, const QStringList& arguments) {
  // The program is checked before anything is written, so a bad program path leaves an existing
  // unit and its folder untouched.
  requireProgram(executable, unitFile());
  const QString unit = QStringLiteral(
                           "[Unit]\n"
                           "Description=Arkwell Backup agent\n"
                           "\n"
                           "[Service]\n"
                           "Type=simple\n"
                           "ExecStart=%1\n"
                           "Restart=no\n"
                           "TimeoutStopSec=%2\n"
                           "\n"
                           "[Install]\n"
                           "WantedBy=default.target\n")
                           // One pass: "%" in the program's path must not take the second value.
                           .arg(systemdExecLine(executable, arguments), QString::number(kAgentStopGrace.count()));
  const QString path = unitFile();
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder))
    throw ServiceError(QStringLiteral("Cannot create the folder %1 for the agent unit").arg(folder));
  QString error;
  if (!core::replaceFileContents(path, unit.toUtf8(), &error)) {
    throw ServiceError(QStringLiteral("Cannot write the agent unit %1: %2").arg(path, error));
  }
  // daemon-reload must come before enable, or systemd still holds the old unit text. enable only
  // links the unit to default.target and does not start it.
  runSystemctl({QStringLiteral("daemon-reload")}, kSystemctlTimeoutMs);
  runSystemctl({QStringLiteral("enable"), unitArg()}, kSystemctlTimeoutMs);
}

void SystemdServiceManager::uninstall() {
  const QString path = unitFile();
  if (!QFileInfo::exists(path)) throw ServiceError(QStringLiteral("The agent unit %1 is not installed").arg(path));
  // Each systemctl step throws on failure, so the later steps are skipped: a failed stop leaves
  // the unit file in place, though the unit is already disabled.
  runSystemctl({QStringLiteral("disable"), unitArg()}, kSystemctlTimeoutMs);
  runSystemctl({QStringLiteral("stop"), unitArg()}, kSystemctlStopTimeoutMs);
  QFile file(path);
  if (!file.remove())
    throw ServiceError(QStringLiteral("Cannot remove the agent unit %1: %2").arg(path, file.errorString()));
  // Once the file is gone, this reload makes systemd drop the unit.
  runSystemctl({QStringLiteral("daemon-reload")}, kSystemctlTimeoutMs);
}

bool SystemdServiceManager::isInstalled() const {
  // Only the presence of the unit file counts; whether systemd has loaded or enabled the unit is
  // not checked.
  return QFileInfo::exists(unitFile());
}

void SystemdServiceManager::start() {
  runSystemctl({QStringLiteral("start"), unitArg()}, kSystemctlTimeoutMs);
}

void SystemdServiceManager::stop() {
  // Without --no-block systemctl returns once the stop job has finished.
  runSystemctl({QStringLiteral("stop"), unitArg()}, kSystemctlStopTimeoutMs);
}

int SystemdServiceManager::QueryState() {
  if (!isInstalled()) {
    stateError_ = QStringLiteral("The agent unit %1 is not installed").arg(unitFile());
    return kStateUnknown;
  }
  QByteArray answer;
  try {
    // With --value, systemctl prints only the state word, and trimmed drops its trailing newline.
    answer = runSystemctl({QStringLiteral("show"), QStringLiteral("-p"), QStringLiteral("ActiveState"),
                           QStringLiteral("--value"), unitArg()},
                          kSystemctlTimeoutMs)
                 .trimmed();
  } catch (const ServiceError& e) {
    stateError_ = QString::fromStdString(e.what());
    return kStateUnknown;
  }
  stateError_.clear();
  if (answer == "active") return kStateRunning;
  if (answer == "activating" || answer == "reloading") return kStateStartPending;
  if (answer == "deactivating") return kStateStopPending;
  if (answer == "inactive" || answer == "failed") return kStateStopped;
  // Any other word leaves the state unknown and puts the word in the message.
  stateError_ = QStringLiteral("%1 has the unknown ActiveState \"%2\"").arg(unitArg(), QString::fromUtf8(answer));
  return kStateUnknown;
}

}  // namespace arkwell::agent
