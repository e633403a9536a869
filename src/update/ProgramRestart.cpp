#include "update/ProgramRestart.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>

namespace arkwell::update {

namespace {

struct Restart {
  QString program;
  QStringList arguments;
};

Restart& pending() {
  static Restart restart;
  return restart;
}

void startProgram() {
  const Restart& restart = pending();
  if (restart.program.isEmpty()) return;
  if (!QProcess::startDetached(restart.program, restart.arguments, QFileInfo(restart.program).absolutePath())) {
    std::fprintf(stderr, "cannot start %s again after the update\n", restart.program.toLocal8Bit().constData());
  }
}

}  // namespace

void restartWhenProgramEnds(const QString& program, const QStringList& arguments) {
  pending() = Restart{program, arguments};
  // Post routines run in the application object's destructor, after main()
  // has let go of the single-instance socket.
  static bool registered = false;
  if (QCoreApplication::instance()) {
    if (!registered) qAddPostRoutine(&startProgram);
    registered = true;
  } else {
    startProgram();
  }
}

}  // namespace arkwell::update
