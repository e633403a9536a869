#pragma once
// The window's update action: opens the update dialog with the window's
// texts and proxy, and after an install releases the agent, closes the
// window and restarts the program with its first argument. The program
// folder, version, waits and the restart are set here, so tests can point
// them elsewhere.
#include <QObject>
#include <QPointer>
#include <functional>

#include "gui/update/UpdateDialog.h"

namespace arkwell::gui {

class MainWindow;

class UpdateAction : public QObject {
  Q_OBJECT
 public:
  using Restart = std::function<void(const QString& program, const QStringList& arguments)>;

  // `arguments`: the window's command line without the program.
  UpdateAction(MainWindow& window, const QStringList& arguments);

  // Defaults: the running program, its folder and version, real waits.
  UpdatePlace place;
  // Default: starts the program once this process has ended.
  Restart restart;

  // Opens the dialog (modal, not blocking); an empty server means no proxy.
  void open(const QString& proxyServer, const QString& proxyUser, const QString& proxyPassword);
  UpdateDialog* dialog() const { return dialog_; }

 private:
  void installed();

  MainWindow& window_;
  QPointer<UpdateDialog> dialog_;
  bool restartPending_ = false;
};

}  // namespace arkwell::gui
