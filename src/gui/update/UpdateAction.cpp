/*
 * Opens the update dialog for the main window, one at a time, and turns a reported install into
 * closing the window and restarting the program. The constructor fills the public place and
 * restart members from the running application, so they can be replaced before open() is called.
 */
#include "gui/update/UpdateAction.h"

#include <QCoreApplication>

#include "core/SystemInfo.h"
#include "gui/MainWindow.h"
#include "update/ProgramRestart.h"

namespace arkwell::gui {

namespace {

// A text the language file lacks reads as its placeholder: the dialog's own words then.
QString textOr(const text::TextTable& texts, int number, const QString& fallback) {
  // A missing text is recognised by equality with the table's placeholder for that number.
  const QString text = texts[number];
  return text == text::TextTable::placeholder(number) ? fallback : text;
}

}  // namespace

UpdateAction::UpdateAction(MainWindow& window, const QStringList& arguments) : QObject(&window), window_(window) {
  place.programPath = QCoreApplication::applicationFilePath();
  place.programFolder = QCoreApplication::applicationDirPath();
  place.runningVersion = core::FileVersionString();
  place.arguments = arguments;
  restart = &update::restartWhenProgramEnds;
}

void UpdateAction::open(const QString& proxyServer, const QString& proxyUser, const QString& proxyPassword) {
  // The QPointer becomes null once WA_DeleteOnClose has deleted the dialog, so a later open()
  // builds a new dialog instead of raising a deleted one.
  if (dialog_) {
    dialog_->raise();
    return;
  }
  dialog_ = new UpdateDialog(window_.dialogs(), place, &window_);
  dialog_->setAttribute(Qt::WA_DeleteOnClose);
  const text::TextTable& texts = window_.texts();
  dialog_->setTexts(textOr(texts, 189, dialog_->windowTitle()),
                    textOr(texts, 193, QStringLiteral("No new updates available")),
                    textOr(texts, 194, QStringLiteral("Found update. Download and install?")));
  dialog_->setProxy(proxyServer, proxyUser, proxyPassword);
  connect(dialog_, &UpdateDialog::installed, this, &UpdateAction::installed);
  dialog_->setWindowModality(Qt::ApplicationModal);
  dialog_->show();
}

void UpdateAction::installed() {
  if (dialog_) dialog_->done(QDialog::Accepted);
  window_.releaseAgentAtClose = true;
  // Guards against a second installed() connecting the closed handler again, which would restart
  // the program twice.
  if (!restartPending_) {
    restartPending_ = true;
    // Only a window that really closed makes way for the new program.
    connect(&window_, &MainWindow::closed, this, [this] {
      // mid(0, 1) passes at most the first argument; an empty argument list gives an empty list.
      if (restart) restart(place.programPath, place.arguments.mid(0, 1));
    });
  }
  // The restart waits for the window's closed signal, so this call only starts the close.
  window_.closeByCommand();
}

}  // namespace arkwell::gui
