#pragma once
// The setup dialog of a measurement process (frmFreqList), the part every family shares:
// the window with its six tabbed pages and OK and Cancel; the channel page and the
// parameter page with their lists, buttons, headings and sorting; the notes page; the
// X-axis page; the maximum settling time of the application page; filling every page
// from the setup when the dialog is first shown, and OK's checks and write-back. A
// family derives from it, builds its settings page and its application controls, and
// fills, checks and writes them.
//
// Nothing reaches the setup before OK has passed every check; Cancel writes nothing. The
// result is the dialog's Tag: "OK" or "Cancel" (empty when the window was closed).
#include <QDialog>
#include <QLineEdit>

#include <array>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/modLocaleInfo.h"
#include "process/core/FreqSymbolRateCheck.h"
#include "process/core/SetupListRules.h"
#include "process/core/SetupModel.h"
#include "process/core/StaticSettingsDialog.h"
#include "process/core/qt/SetupListTable.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QTabWidget;

namespace vel {
class RtfTextEdit;
}

namespace vel::process {

class SetupListHeadings;

class SetupDialog : public QDialog {
 public:
  ~SetupDialog() override;

  // "OK" after OK, "Cancel" after Cancel.
  std::string Tag;

  // Fills every page from the setup; runs when the dialog is first shown.
  void Fill();

  // ---- handlers (public so that tests can drive them as the user would) ----
  void cmdOK_Click();
  void cmdCancel_Click();
  // g: 0 the parameter list, 10 the channel list.
  void cmdInsert_Click(int g);
  void cmdDelete_Click(int g);
  void cmdMoveUp_Click(int g);
  void cmdMoveDown_Click(int g);
  void UpdateListButtons(int g);
  // Sorts the channel list by heading h (10, 11, 12); the parameter headings do nothing.
  void lblParameters_Click(int h);
  void cmdProtect_Click(int index);
  // The level unit chosen on the settings page: every caption that holds the old unit
  // shows the new one.
  void RenameLevelUnit(const std::string& newUnit);
  // Recomputes the select-all boxes of the display and save columns.
  void UpdateSelectAllState();

  // An error raised while filling or writing back ends the dialog; the caller rethrows it
  // once the modal loop has returned.
  std::exception_ptr Failure() const { return mFailure; }

  // ---- controls ----
  QTabWidget* sstSetup = nullptr;
  std::array<QWidget*, 6> picProperties{};
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;
  QLineEdit* txtMaxSettlingTime = nullptr;
  SetupListTable* lstParameters = nullptr;  // the parameter list (lists 0 to 2)
  SetupListTable* lstChannels = nullptr;    // the channel list (lists 10 to 12)
  SetupListHeadings* picHeadingsParameters = nullptr;
  SetupListHeadings* picHeadingsChannels = nullptr;
  // [0] the parameter list's buttons, [1] the channel list's.
  std::array<QPushButton*, 2> cmdMoveUp{}, cmdMoveDown{}, cmdInsert{}, cmdDelete{};
  QCheckBox* chkCouple = nullptr;
  RtfTextEdit* txtNotes = nullptr;
  std::array<QPushButton*, 2> cmdProtect{};
  std::array<QCheckBox*, 2> chkShow{};
  std::array<QComboBox*, 2> cmbXAxis{};

  // The shared static settings' controls; a family builds those it has
  // (AddSettingControl), the others stay null.
  QComboBox* cmbZin = nullptr;
  QCheckBox* chkHiACP = nullptr;
  QComboBox* cmbSawBw = nullptr;
  QComboBox* cmbLevelUnit = nullptr;
  QComboBox* cmbReference = nullptr;
  QComboBox* cmbEqualizer = nullptr;
  QComboBox* cmbBerIntegration = nullptr;
  QCheckBox* chkAutoShoulderSAW = nullptr;
  QLineEdit* txtDefaultSymbolRate = nullptr;

  int mintDecimalKey = '.';
  std::string mstrLevelUnit;
  int32_t mintParamCount = 0;

 protected:
  // What tells one family's dialog from another's.
  struct Shape {
    std::array<QString, 3> ChannelHeadings{QStringLiteral("Use&r Field"), QStringLiteral("Center &Frequency"),
                                           QStringLiteral("Sy&mbol Rate")};
    // The third channel column: its editor and its key filter (or its choices), whether
    // it sorts as a number, and whether OK checks it as a symbol rate.
    SetupListTable::EditorKinds ThirdEditor = SetupListTable::EDIT_TEXT;
    KeyFilters ThirdFilter = KF_DECIMAL;
    QStringList ThirdChoices{};
    bool ThirdIsNumber = true;
    bool ThirdIsSymbolRate = true;
    FreqSymbolRateLimits Limits;
    // Channel cells after the OK check: frequency and symbol rate patterns.
    const char* CheckedFrequencyPattern = "###0.0000000";
    const char* SymbolRatePattern = "#0.0000000";
    // The shared controls of the application page, above the settling time.
    std::vector<SharedSetting> ApplicationSettings;
  };

  SetupDialog(SetupModel& setup, Shape shape, QWidget* parent);
  // Builds the pages; the family's constructor calls it once its own members exist.
  void BuildPages();

  // ---- the family's part ----
  // The settings page's rows, from `row` on in the page's two-column grid (the rows
  // below the last stretch).
  virtual void BuildSettingsPage(QGridLayout* grid, int& row, QWidget* page) = 0;
  // Rows of the application page above the settling time: the shape's shared controls.
  virtual void BuildApplicationPage(QFormLayout* form);
  // The settings and application pages and chkCouple from the setup.
  virtual void FillSettings() = 0;
  // The family's checks after the settling time (focus and page on failure): the default
  // symbol rate where the application page has one.
  virtual bool CheckSettings();
  // The settings and application pages into the setup (after the channel list).
  virtual void WriteSettings() = 0;
  // The third channel column: its text for channel i, its write-back, and the text of a
  // new channel row.
  virtual std::string ChannelThirdText(int32_t channel) = 0;
  virtual void WriteChannelThird(int32_t channel, const std::string& text) = 0;
  virtual QString NewChannelThirdText() = 0;

  SetupModel& SetupBase() { return mSetup; }

  // ---- the shared static settings (SetupDialogSettings.cpp) ----
  // Adds the labelled control of a shared setting to the settings page's grid at `row`
  // (and moves `row` on): the route, SAW filter, level unit, reference, equaliser and BER
  // drop-down lists, the high-ACP box (enabled for the receiver routes only). Choosing a
  // level unit renames it in the captions.
  void AddSettingControl(process::SharedSetting setting, QGridLayout* grid, int& row, QWidget* page);
  // The application page's automatic SAW box and default symbol rate.
  void AddApplicationControl(process::SharedSetting setting, QFormLayout* form);
  // The SAW filter list's entries ("Off" for 0, else "n MHz"), rebuilt as the dialog fills.
  void FillSawBwEntries(std::initializer_list<int32_t> mhz);
  // The built controls from the values, in the order the dialog selects them; and back.
  void FillSettingControls(const SharedDialogValues& values);
  void ReadSettingControls(SharedDialogValues& values) const;
  // The default symbol rate's check on OK: out of range shows the application page.
  bool CheckDefaultSymbolRate();
  // A symbol rate (MSymb/s) as the channel list shows it, in the shape's pattern.
  std::string SymbolRateCellText(double msymb) const;
  // Drop-down lists filled by position, item data or text; a value without an entry
  // selects the first entry.
  static void SelectByIndex(QComboBox* combo, int index);
  static void SelectByData(QComboBox* combo, int32_t data);
  static void SelectByText(QComboBox* combo, const std::string& text);
  // A check box whose box stands right of its text.
  static QCheckBox* BoxRight(const QString& caption, QWidget* parent);
  // A labelled drop-down list in the settings page's grid at `row` (and moves `row` on),
  // at least 2000 twips wide, wider where an entry needs it.
  static QComboBox* AddCombo(QGridLayout* grid, int& row, QWidget* page, const char* label, const char* name);
  // Brings a page to the front and the focus to one of its controls.
  void ShowPage(int page, QWidget* focus);
  // Runs a handler; an error it raises ends the dialog (see Failure).
  void Guarded(const std::function<void()>& handler);

  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildChannelPage(QWidget* page);
  void BuildParameterPage(QWidget* page);
  void BuildNotesPage(QWidget* page);
  void BuildXAxisPage(QWidget* page);
  // Move Up, Move Down, Insert and Delete of list group g (0 or 10).
  QHBoxLayout* BuildListButtons(QWidget* page, int g);
  void BuildSettings(QWidget* page);
  void BuildApplication(QWidget* page);
  void FillChannels();
  void FillParameters();
  bool CheckChannels();
  void OnMarkChanged(int row, int column);
  void OnTabChanged(int index);

  SetupModel& mSetup;
  Shape mShape;
  bool mFilled = false;
  bool mCheckBusy = false;
  int mFrontPage = 0;
  std::exception_ptr mFailure;
};

// The base of a family's dialog over its own setup class `Model`: Setup() is that class,
// and the third channel column is the symbol rate, a new row taking the default symbol
// rate's box (a family with another column overrides the three).
template <class Model>
class FamilySetupDialog : public SetupDialog {
 public:
  // The setup to edit (the dialog's Setup).
  Model& Setup() { return mSetup; }

 protected:
  FamilySetupDialog(Model& setup, Shape shape, QWidget* parent)
      : SetupDialog(setup, std::move(shape), parent), mSetup(setup) {}

  std::string ChannelThirdText(int32_t channel) override { return SymbolRateCellText(mSetup.SymbolRate(channel)); }
  void WriteChannelThird(int32_t channel, const std::string& text) override {
    mSetup.setSymbolRate(channel, ValInvariant(text));
  }
  QString NewChannelThirdText() override { return txtDefaultSymbolRate->text(); }

  Model& mSetup;
};

}  // namespace vel::process
