// The update action's dialog.
#include "gui/MainWindow.h"

namespace arkwell::gui {

void MainWindow::buildUpdate() {}

}  // namespace arkwell::gui
