#pragma once
// The options dialog, for now in its smallest form: it shows the standard the main window
// is bound to and takes it as the chosen one on OK (at the first start the record names
// no family yet). The standards list, the connection pages with their test, the file
// naming, the run period and the event-log switches come with the full dialog.
#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

#include "app/clsOptions.h"
#include "interfaces/IDriver.h"

class QLabel;
class QPushButton;

namespace vel {

class frmOptions : public QDialog {
  Q_OBJECT
 public:
  explicit frmOptions(QWidget* parent = nullptr);

  // Set by the main window before the dialog is shown, cleared after it hid.
  clsOptions* Options = nullptr;
  std::shared_ptr<IDriver> Driver;
  // The standard the main window is bound to now.
  std::string BoundModel;
  int32_t BoundMode = 0;

  // "OK" or "Cancel" once the dialog has hidden itself.
  std::string Tag;

  // Fills the dialog from Options; called when it is shown.
  void Form_Activate();
  void cmdOK_Click();
  void cmdCancel_Click();

  QPushButton* cmdOK;
  QPushButton* cmdCancel;

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;

 private:
  QLabel* mStandard;
};

}  // namespace vel
