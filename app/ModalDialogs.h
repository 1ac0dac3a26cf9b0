#pragma once
// Every modal dialog of the program is shown through ShowModal, so that tests can answer a
// dialog (press its OK, say) instead of waiting for a user.
#include <functional>

class QDialog;

namespace vel {

using ModalHandler = std::function<void(QDialog& dialog)>;

// Shows the dialog modally (RunModal) or hands it to the installed handler.
void ShowModal(QDialog& dialog);

// The dialog's own loop (exec), and what it returns: a message box's button. Once the display
// has gone, the dialog (or box) ends as its Escape ends it, unshown (Rejected, no button).
int RunModal(QDialog& dialog);

// Installs a handler for the life of the object (tests).
class ScopedModalHandler {
 public:
  explicit ScopedModalHandler(ModalHandler handler);
  ~ScopedModalHandler();
  ScopedModalHandler(const ScopedModalHandler&) = delete;
  ScopedModalHandler& operator=(const ScopedModalHandler&) = delete;

 private:
  ModalHandler mPrevious;
};

}  // namespace vel
