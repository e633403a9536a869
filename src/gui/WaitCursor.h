#pragma once
// The hourglass for one scope: set when made, the previous cursor back when
// it ends, however the scope is left.
#include <QApplication>

namespace arkwell::gui {

class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace arkwell::gui
