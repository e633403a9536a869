// The window program. A second start hands its arguments to the running
// window and ends before it touches any file: at once, or, when it asked for
// backups, with their outcome once the running window has made them.
#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>

#include "core/CommandLine.h"
#include "core/SingleInstance.h"
#include "core/SystemFolders.h"
#include "core/TerminationSignals.h"
#include "gui/MainWindow.h"
#include "gui/SplashDialog.h"
#include "gui/WidgetDialogService.h"

int main(int argc, char** argv) {
  using namespace arkwell;
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("arkwellbackup"));
  QApplication::setApplicationDisplayName(QStringLiteral("Arkwell Backup"));
  QApplication::setApplicationVersion(QStringLiteral(ARKWELL_VERSION));

  // Computing the data folder's name touches nothing; creating it comes later.
  core::SingleInstance instance(
      core::SingleInstance::serverName(core::commonAppDataFolder() + QStringLiteral("/arkwellbackup")));
  const bool backups = core::parseCommandLine(QApplication::arguments().mid(1)).autoRun();
  if (const auto outcome = instance.handOverOrListen(QApplication::arguments(), backups)) {
    if (!outcome->message.isEmpty()) core::sayOutcome(outcome->message);
    return outcome->exitCode;
  }

  // From here on a signal closes the window as Exit does, once the loop runs.
  core::TerminationSignals termination;

  const QString icon = QCoreApplication::applicationDirPath() + QStringLiteral("/icons/arkwellbackup.png");
  if (QFileInfo::exists(icon)) QApplication::setWindowIcon(QIcon(icon));

  auto* splash = new gui::SplashDialog(gui::SplashDialog::Use::Splash);
  splash->show();
  QApplication::processEvents();

  gui::WidgetDialogService dialogs;
  gui::MainWindow window(dialogs, QApplication::arguments().mid(1));
  dialogs.setOwner(&window);
  QObject::connect(&instance, &core::SingleInstance::activationRequested, &window,
                   [&instance, &window](const QStringList& arguments, quint64 ticket) {
                     window.handOver(arguments, [&instance, ticket](int exitCode, const QString& message) {
                       if (ticket != 0) instance.answer(ticket, exitCode, message);
                     });
                   });
  instance.acceptHandOvers();
  QObject::connect(&termination, &core::TerminationSignals::terminationRequested, &window,
                   [&window](int signalNumber) { window.closeBySignal(signalNumber); });
  // A signal read while the window was being made found nobody listening.
  if (const int early = termination.received(); early != 0)
    QTimer::singleShot(0, &window, [&window, early] { window.closeBySignal(early); });
  // A window hidden in the tray is no "last window": end when it closes.
  QObject::connect(&window, &gui::MainWindow::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);

  delete splash;
  window.show();
  const int code = QApplication::exec();
  return code != 0 ? code : window.exitCode();
}
