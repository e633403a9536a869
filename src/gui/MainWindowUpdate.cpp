// The update action's dialog.
#include "gui/MainWindow.h"
#include "gui/update/UpdateAction.h"
#include "update/ProgramFolder.h"

namespace arkwell::gui {

void MainWindow::buildUpdate() {
  update_ = new UpdateAction(*this, arguments_);
  // This start is the new program an update asked for: the old files can go.
  update::removeUpdateLeftovers(update_->place.programFolder);
  connect(this, &MainWindow::updateRequested, update_, &UpdateAction::open);
}

}  // namespace arkwell::gui
