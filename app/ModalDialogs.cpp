#include "app/ModalDialogs.h"

#include <QDialog>

#include "app/modDisplayEnd.h"

namespace vel {
namespace {
ModalHandler gHandler;
}

void ShowModal(QDialog& dialog) {
  if (gHandler) {
    ModalHandler handler = gHandler;
    handler(dialog);
    return;
  }
  // Without a display a dialog ends as its Escape ends it, unshown.
  if (DisplayGone()) {
    dialog.setResult(QDialog::Rejected);
    return;
  }
  dialog.exec();
}

ScopedModalHandler::ScopedModalHandler(ModalHandler handler) : mPrevious(std::move(gHandler)) {
  gHandler = std::move(handler);
}

ScopedModalHandler::~ScopedModalHandler() { gHandler = std::move(mPrevious); }

}  // namespace vel
