#include "app/ModalDialogs.h"

#include <QDialog>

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
  dialog.exec();
}

ScopedModalHandler::ScopedModalHandler(ModalHandler handler) : mPrevious(std::move(gHandler)) {
  gHandler = std::move(handler);
}

ScopedModalHandler::~ScopedModalHandler() { gHandler = std::move(mPrevious); }

}  // namespace vel
