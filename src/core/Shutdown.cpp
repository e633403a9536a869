/*
 * Runs the power-off command and waits for it for a bounded time that can be cut short.
 * powerOffWaitMs turns the environment override into milliseconds. ShutdownWindows starts either
 * the shell with the override command or systemctl, in a process group of its own, and then polls
 * every 50 ms. Each poll checks the deadline, the termination-signal count and the caller's
 * `stop`. The first of these that holds kills the whole group and becomes the error; otherwise the
 * exit status and the captured output decide the result.
 */
#include "core/Shutdown.h"

#include <signal.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>

#include "core/TerminationSignals.h"

namespace arkwell::core {

namespace {

constexpr char kCommandVariable[] = "ARKWELLBACKUP_POWEROFF_COMMAND";
constexpr char kWaitVariable[] = "ARKWELLBACKUP_POWEROFF_TIMEOUT";
// How often the wait looks for a stop or a signal.
constexpr int kPollMs = 50;
// Starting a program takes a moment, whatever the wait for its end.
constexpr int kStartMs = 10000;

}  // namespace

int powerOffWaitMs() {
  bool ok = false;
  // toInt fails on an empty or non-numeric value, which clears `ok`. For example, "90" gives 90000
  // ms, while "-5" or "abc" fall back to kPowerOffWaitSeconds, giving 120000 ms.
  const int seconds = qEnvironmentVariable(kWaitVariable).trimmed().toInt(&ok);
  return (ok && seconds >= 0 ? seconds : kPowerOffWaitSeconds) * 1000;
}

PowerOffResult ShutdownWindows(int /*flags*/, const std::function<bool()>& stop) {
  QProcess process;
  QString command;
  if (qEnvironmentVariableIsSet(kCommandVariable)) {
    command = qEnvironmentVariable(kCommandVariable);
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({QStringLiteral("-c"), command});
  } else {
    command = QStringLiteral("systemctl poweroff");
    process.setProgram(QStringLiteral("systemctl"));
    process.setArguments({QStringLiteral("poweroff")});
  }
  // Every error message below begins with this phrase, so the report names the exact command.
  const QString named = QStringLiteral("The power-off command \"%1\"").arg(command);
  // A group of its own: a shell's children go with it when it is killed.
  process.setChildProcessModifier([] { ::setpgid(0, 0); });
  // Standard input reads as empty, so a command that prompts cannot hang on the terminal.
  process.setStandardInputFile(QProcess::nullDevice());
  // Merged so that the single readAll below collects standard error together with standard output.
  process.setProcessChannelMode(QProcess::MergedChannels);
  // Taken before the start, so only signals that arrive during this wait cut it short.
  const int signalsBefore = TerminationSignals::count();
  const int waitMs = powerOffWaitMs();
  // The deadline runs from before the start, so time spent starting counts against the wait. With
  // a wait of 0, the first poll after the start already stops the command.
  const QDeadlineTimer deadline(waitMs);
  process.start();
  if (!process.waitForStarted(kStartMs)) {
    return {QStringLiteral("%1 could not be started: %2").arg(named, process.errorString())};
  }
  QString cutShort;
  // waitForFinished also returns false for a process that is no longer running, so the state check
  // stops the loop from spinning. The checks run in a fixed order: deadline, then signal, then
  // `stop`.
  while (!process.waitForFinished(kPollMs)) {
    if (process.state() == QProcess::NotRunning) break;
    if (deadline.hasExpired()) {
      cutShort = QStringLiteral("%1 did not end within %2 s and was stopped").arg(named).arg(waitMs / 1000);
    } else if (TerminationSignals::count() != signalsBefore) {
      cutShort = QStringLiteral("%1 was stopped: the program was asked to end").arg(named);
    } else if (stop && stop()) {
      cutShort = QStringLiteral("%1 was stopped: the run was asked to stop").arg(named);
    }
    if (!cutShort.isEmpty()) {
      ::kill(-static_cast<pid_t>(process.processId()), SIGKILL);
      process.kill();
      process.waitForFinished(kPollMs * 20);
      return {cutShort};
    }
  }
  const QString said = QString::fromLocal8Bit(process.readAll()).trimmed();
  // Output is capped at 500 characters so that a chatty command cannot flood the message.
  const QString detail = said.isEmpty() ? QString() : QStringLiteral(": ") + said.left(500);
  if (process.exitStatus() != QProcess::NormalExit) {
    return {QStringLiteral("%1 crashed%2").arg(named, detail)};
  }
  if (process.exitCode() != 0) {
    return {QStringLiteral("%1 failed (exit code %2)%3").arg(named).arg(process.exitCode()).arg(detail)};
  }
  // An empty error means success.
  return {};
}

}  // namespace arkwell::core
