/*
 * Puts the receiver settings of a setup into dialog controls and takes them back. The constructor
 * hands the limits and number patterns to the shared dialog and then builds the pages. The
 * settings page has to exist before FillSettings or WriteSettings runs, since both use the two
 * combo boxes created there. Their entries carry the setup's integers as item data, so filling and
 * writing go by that data and not by the shown text.
 */
#include "process/Ax/frmFreqList.h"

#include "common/modFormat.h"
#include "process/Ax/clsSetup.h"
#include "process/core/qt/SetupDialogRegistration.h"

namespace vel::process::ax {

namespace {

// ISetup.Edit shows this dialog once the plug-in (or a test) has this part linked in.
[[maybe_unused]] const bool kRegistered = process::RegisterSetupDialog<frmFreqList, clsSetup>();

}  // namespace

const process::FreqSymbolRateLimits& AxFreqLimits() {
  // The step of 0.001 matches the three decimals of the pattern, so a rate such as 6.875 shows in
  // full.
  static const process::FreqSymbolRateLimits limits{3, 1000.0000009, 0.1, 7.0, 0.001, "#0.000"};
  return limits;
}

frmFreqList::frmFreqList(AxSetupModel& setup, QWidget* parent)
    : FamilySetupDialog(setup,
                        {.Limits = AxFreqLimits(),
                         .CheckedFrequencyPattern = "###.0000000",
                         .SymbolRatePattern = "#0.000",
                         .ApplicationSettings = {SharedSetting::DefaultSymbolRate}},
                        parent) {
  // Called here because a virtual call made in the base constructor would not reach this class's
  // overrides.
  BuildPages();
}

void frmFreqList::BuildSettingsPage(QGridLayout* grid, int& row, QWidget* page) {
  AddSettingControl(SharedSetting::Zin, grid, row, page);
  AddSettingControl(SharedSetting::SawBw, grid, row, page);
  cmbOrderofQam = AddCombo(grid, row, page, "&Order of QAM:", "cmbOrderofQam");
  for (int32_t order : {4, 16, 32, 64, 128, 256}) cmbOrderofQam->addItem(QString::number(order), order);
  // A setup that took the receiver's settings over may leave the order to the receiver.
  cmbOrderofQam->addItem(QStringLiteral("Auto"), 0);
  cmbRolloffFactor = AddCombo(grid, row, page, "&Rolloff Factor:", "cmbRolloffFactor");
  // The item data is the factor in hundredths: 15 is shown as "0.15" and stored as 15.
  for (int32_t r : {12, 13, 15, 18, 20, 25, 30})
    cmbRolloffFactor->addItem(QString::fromStdString(FormatInvariant(r / 100.0, "0.00")), r);
  AddSettingControl(SharedSetting::LevelUnit, grid, row, page);
  AddSettingControl(SharedSetting::ReferenceSource, grid, row, page);
  AddSettingControl(SharedSetting::BerSamples, grid, row, page);
}

void frmFreqList::FillSettings() {
  FillSawBwEntries({0, 2, 6, 7, 8});
  process::SharedDialogValues v = process::ReadSharedDialogValues(mSetup);
  // Replaces the text from the shared reader, so it must come before v goes to the controls.
  v.DefaultSymbolRate = SymbolRateCellText(mSetup.DefaultSymbolRate());
  FillSettingControls(v);
  SelectByData(cmbOrderofQam, mSetup.OrderOfQam());
  SelectByData(cmbRolloffFactor, mSetup.RollOffFactor());
}

void frmFreqList::WriteSettings() {
  process::SharedDialogValues v;
  // The controls are read once, before the first setter, so both shared writes below use the same
  // values.
  ReadSettingControls(v);
  process::WriteSharedDialogValues(mSetup, v,
                                   {SharedSetting::BerSamples, SharedSetting::LevelUnit, SharedSetting::ReferenceSource});
  mSetup.setOrderOfQam(cmbOrderofQam->currentData().toInt());
  mSetup.setRollOffFactor(cmbRolloffFactor->currentData().toInt());
  process::WriteSharedDialogValues(mSetup, v,
                                   {SharedSetting::SawBw, SharedSetting::Zin, SharedSetting::DefaultSymbolRate,
                                    SharedSetting::MaxSettlingTime, SharedSetting::CoupleDisplayAndSave});
}

}  // namespace vel::process::ax
