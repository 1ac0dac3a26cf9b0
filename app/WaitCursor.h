#pragma once
// The wait cursor for the life of the object; pending events run when it is set and when
// it goes, so that the window is painted before and after the work.
#include <QApplication>
#include <QCursor>

#include "platform/runtime/Clock.h"

namespace vel {

class WaitCursor {
 public:
  WaitCursor() {
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    PumpEvents();
  }
  ~WaitCursor() {
    QApplication::restoreOverrideCursor();
    PumpEvents();
  }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace vel
