/*
 * Runs an external program from its own folder and blocks the calling thread until it ends,
 * polling with a short timeout and calling a pump between polls so the window still draws. A
 * second helper waits a fixed time the same way. Both use repaintOnly.
 */
#include "core/RunAndWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cerrno>

#include "core/CoreError.h"

namespace arkwell::core {

namespace {

constexpr int kPollMs = 50;
// Added to the code of a crashed process: a crash with code 9 gives 137.
constexpr int kSignalExitBase = 128;

// Delivers only posted UpdateRequest events, so repaints happen while input and other posted
// events stay queued.
void repaintOnly() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

}  // namespace

int RunAndWait(const QString& program, const QString& arguments, int /*showMode*/,
               const std::function<void()>& whileWaiting) {
  const QFileInfo programFile(program);
  const QString folder = programFile.absolutePath();
  const QString previousFolder = QDir::currentPath();
  if (!QDir::setCurrent(folder)) {
    throw CoreError(QStringLiteral("Cannot change to folder \"%1\". %2").arg(folder, systemReason(errno)));
  }

  QProcess process;
  // Rebuilt from the absolute folder, so a relative `program` still resolves after the current
  // folder has changed.
  process.setProgram(folder + QLatin1Char('/') + programFile.fileName());
  process.setArguments(QProcess::splitCommand(arguments));
  process.setWorkingDirectory(folder);
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  // Reading stdin gives end of file at once instead of waiting on the caller's terminal.
  process.setStandardInputFile(QProcess::nullDevice());
  process.start();
  int exitCode = -1;
  if (process.waitForStarted()) {
    const auto& pump = whileWaiting ? whileWaiting : std::function<void()>(repaintOnly);
    while (!process.waitForFinished(kPollMs) && process.state() != QProcess::NotRunning) pump();
    exitCode = process.exitStatus() == QProcess::CrashExit ? kSignalExitBase + process.exitCode() : process.exitCode();
  }
  QDir::setCurrent(previousFolder);
  return exitCode;
}

void waitRepaintingOnly(int ms) {
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < ms) {
    repaintOnly();
    // Sleeps at most 50 ms, less near the end: with ms = 120 and 100 elapsed it sleeps 20.
    QThread::msleep(static_cast<unsigned long>(std::min<qint64>(kPollMs, ms - waited.elapsed())));
  }
}

}  // namespace arkwell::core
