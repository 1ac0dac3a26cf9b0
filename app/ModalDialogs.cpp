#include "app/ModalDialogs.h"

#include <QDialog>

#include "app/modDisplay.h"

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
  RunModal(dialog);
}

int RunModal(QDialog& dialog) {
  // Once the display has gone nobody is there to answer, and nothing can be shown.
  if (DisplayGone()) {
    dialog.setResult(QDialog::Rejected);
    return QDialog::Rejected;
  }
  return dialog.exec();
}

ScopedModalHandler::ScopedModalHandler(ModalHandler handler) : mPrevious(std::move(gHandler)) {
  gHandler = std::move(handler);
}

ScopedModalHandler::~ScopedModalHandler() { gHandler = std::move(mPrevious); }

}  // namespace vel
