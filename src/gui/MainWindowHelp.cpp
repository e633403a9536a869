// The help viewer: F1 and the toolbar's help open it at the page's topic.
#include "gui/MainWindow.h"
#include "gui/help/HelpDialog.h"

namespace arkwell::gui {

void MainWindow::buildHelp() {
  help_ = new HelpDialog(dialogs_, texts_, this);
  // F1 takes the current language's document as the toolbar's help does:
  // the viewer's own first file is never shipped, and after a language
  // change it would keep showing the previous language's document.
  connect(this, &MainWindow::helpRequested, help_,
          [this](const QString& helpFile, const QString& topic, bool /*changeFile*/) {
            help_->setHelpFile(helpFile);
            help_->openAt(topic);
          });
}

}  // namespace arkwell::gui
