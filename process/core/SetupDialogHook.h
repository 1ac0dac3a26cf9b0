#pragma once
// ISetup.Edit of every family: the setup dialog is a Qt widget that the plain library
// cannot show, so the library holds a hook that the family's dialog part registers when
// it is linked in (and the program has a QApplication). The hook shows a fresh dialog
// modally over the setup and returns its tag: "OK" when the edits were written into the
// setup, anything else when nothing was.
#include <functional>
#include <string>

namespace vel::process {

template <class Setup>
class SetupDialogHook {
 public:
  using Dialog = std::function<std::string(Setup&)>;

  // Installs the dialog (an empty one removes it) and returns the one before.
  static Dialog Set(Dialog dialog) {
    Dialog previous = std::move(Slot());
    Slot() = std::move(dialog);
    return previous;
  }
  static bool Installed() { return static_cast<bool>(Slot()); }

  // Shows the dialog. Confirmed edits reset the measurement of every channel, so that the
  // results table matches the edited channel list; without a dialog nothing is edited.
  static bool Edit(Setup& setup) {
    if (!Slot()) return false;
    const Dialog dialog = Slot();
    if (dialog(setup) != "OK") return false;
    setup.ResetMeasurement(0);
    return true;
  }

 private:
  static Dialog& Slot() {
    static Dialog dialog;
    return dialog;
  }
};

}  // namespace vel::process
