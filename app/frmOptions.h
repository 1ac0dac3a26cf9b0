#pragma once
// The options dialog: the standard to measure (and with it the family whose plug-in the
// main window binds), the route and connection settings of the receiver link with a
// connection test, the naming of results files, the repeat interval of runs and the
// event-log switches. It edits the option record and, directly, the settings tree of the
// bound driver: a test and OK write there at once, Cancel writes the opening values back.
#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/ModalEnding.h"
#include "app/clsOptions.h"
#include "interfaces/IDriver.h"
#include "interfaces/Velface.h"
#include "platform/runstate/PaceletState.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace vel {

class frmOptions : public QDialog, public EndsUnasked {
  Q_OBJECT
 public:
  explicit frmOptions(QWidget* parent = nullptr);

  // Set by the main window before the dialog is shown, cleared after it hid; the main
  // window hands over another driver while the dialog is open when the family changes.
  clsOptions* Options = nullptr;
  std::shared_ptr<IDriver> Driver;

  // "OK" or "Cancel" once the dialog has hidden itself.
  std::string Tag;

  // The route "GUI" is offered only when the program runs hosted (RunningInIde).
  bool OfferGui = false;

  // The connection settings the dialog edits, keyed from the driver's settings root.
  static constexpr int kSettingCount = 11;
  static const std::array<const char*, kSettingCount> kSettingKeys;

  // Fills the dialog from Options and Driver; runs once, when the dialog is first shown.
  void Form_Activate();
  // The driver that the main window has bound while the dialog is open (a click on a
  // standard of another family, or on one when none was bound): the connection settings that
  // the user has not changed show this driver's, which it has read from the settings file.
  void ShowDriver(std::shared_ptr<IDriver> driver);
  // A click on a row of the standards list (also on the row already selected).
  void lvwStandards_Click(QTreeWidgetItem* item);
  // The row of a standard's tag ("Cx14"); nullptr for none.
  QTreeWidgetItem* StandardRow(const std::string& tag) const;
  // The tag of the selected row; "" when none is selected.
  std::string SelectedTag() const;
  // The connection test of a route page: 0 RS232, 1 GPIB, 2 TCP/IP.
  void cmdTest_Click(int index);
  void cmdClearLog_Click();
  void cmdOK_Click();
  void cmdCancel_Click();
  // A close nobody is left to answer the dialog in: Cancel, also where Cancel is disabled
  // (the first start, before a standard is chosen): nothing chosen, the next start asks.
  void EndUnasked() override;

  // ---- controls ----
  QTabWidget* sstOptions = nullptr;
  std::array<QWidget*, 4> picTab{};
  QTreeWidget* lvwStandards = nullptr;
  QComboBox* cmbRemoteControl = nullptr;
  std::array<QWidget*, 4> picRoute{};
  QComboBox* cmbCommPort = nullptr;
  QComboBox* cmbBaudRate = nullptr;
  QComboBox* cmbDataBits = nullptr;
  QComboBox* cmbParity = nullptr;
  QComboBox* cmbStopBits = nullptr;
  QComboBox* cmbHandshaking = nullptr;
  QComboBox* cmbBoard = nullptr;
  QComboBox* cmbAddress = nullptr;
  QLineEdit* txtRemoteHost = nullptr;
  QLineEdit* txtRemotePort = nullptr;
  std::array<QPushButton*, 3> cmdTest{};
  std::array<QLineEdit*, 3> txtTestResult{};
  std::array<QRadioButton*, 2> optName{};
  QCheckBox* chkWarnIfExists = nullptr;
  std::array<QLabel*, 3> lblPrefix{};
  QLineEdit* txtPrefix = nullptr;
  QLineEdit* txtPeriod = nullptr;
  QComboBox* cmbPeriod = nullptr;
  std::array<QCheckBox*, 3> chkLogging{};
  QPushButton* cmdClearLog = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;

 signals:
  // A change of standard; the handler sets blnCancel to refuse it.
  void ModelChange(const std::string& strModel, vel::VmModes udtMode, bool& blnCancel);

 public:
  // Escape and the close box.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildStandardsTab();
  void BuildRemoteControlTab();
  void BuildSaveTab();
  void BuildOtherTab();
  void sstOptions_Click(int tab);
  void cmbRemoteControl_Click();
  void optName_Click();
  void txtPrefix_Change();
  void SelectStandard(const std::string& tag);
  bool RaiseModelChange(const std::string& tag);
  // The text a control gives its setting; nothing for a list without a selection.
  std::optional<std::string> ControlText(int setting) const;
  // Writes one setting into the driver's tree; a value the node refuses is passed over.
  void WriteSetting(int setting, const std::string& text);
  // Writes the settings `first` to `last` from their controls, with `unheldOnly` only those
  // that give otherwise than the driver last took.
  void WriteControls(int first, int last, bool unheldOnly = false);
  // The user has changed the setting's control since it was filled from the driver.
  bool Changed(int setting) const;
  // The combo box of a connection setting; nullptr for the two text fields.
  QComboBox* SettingCombo(int setting) const;
  using SettingValues = std::array<std::optional<std::string>, kSettingCount>;
  // The connection controls from the driver's lists and `values` (a driver's own values).
  void FillConnectionControls(const SettingValues& values);
  static SettingValues DriverValues(const std::shared_ptr<IDriver>& driver);
  void SetControlsEnabled(bool enabled);
  bool Refuse(const std::string& text, int tab, QWidget* field);

  std::string mKeptModel;
  int32_t mKeptMode = 0;
  bool mActivated = false;
  bool mNoStandardAtOpening = false;
  SettingValues mKept{};
  // What each control gave when it was filled from the driver: a control that gives otherwise
  // now is the user's change.
  SettingValues mFilled{};
  // What each control gave when the driver last took it (filled from it, or written there by a
  // test): OK writes a control that gives otherwise now.
  SettingValues mHeld{};
  int mCurrentTab = 0;
  IPaceletState mobjRunState;
};

}  // namespace vel
