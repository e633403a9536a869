// The help viewer: F1 and the toolbar's help open it at the page's topic.
#include "gui/MainWindow.h"

namespace arkwell::gui {

void MainWindow::buildHelp() {}

}  // namespace arkwell::gui
