/*
 * Moves the QAM receiver settings between a setup and the dialog's controls. FillSettings shows
 * the setup's values and WriteSettings stores the controls' values back, with the roll-off factor
 * held in hundredths on both sides. Where the family lets the QAM order set defaults, a change of
 * order rewrites the roll-off and the default symbol rate box, so FillSettings has to set those
 * two after the order.
 */
#include "process/qam/frmFreqList.h"

#include "process/qam/QamSetup.h"
#include "process/core/qt/SetupDialogRegistration.h"

namespace vel::process::qam {

namespace {

// ISetup.Edit of both families' setups shows this dialog.
[[maybe_unused]] const bool kRegistered = process::RegisterSetupDialog<frmFreqList, QamSetup>();

}  // namespace

const process::FreqSymbolRateLimits& QamFreqLimits() {
  static const process::FreqSymbolRateLimits limits{42, 1000.0000009, 0.1, 6.999};
  return limits;
}

frmFreqList::frmFreqList(QamSetupModel& setup, QWidget* parent)
    : FamilySetupDialog(setup,
                        {.Limits = QamFreqLimits(),
                         .ApplicationSettings = {SharedSetting::AutoShoulderSAW, SharedSetting::DefaultSymbolRate}},
                        parent) {
  // Called from this constructor because a virtual call made while the base is still being
  // constructed would not reach this class's overrides.
  BuildPages();
}

void frmFreqList::BuildSettingsPage(QGridLayout* grid, int& row, QWidget* page) {
  AddSettingControl(SharedSetting::Zin, grid, row, page);
  AddSettingControl(SharedSetting::SawBw, grid, row, page);
  cmbOrderofQam = AddCombo(grid, row, page, "&Order of QAM:", "cmbOrderofQam");
  for (int32_t order : mSetup.Family().QamOrders) cmbOrderofQam->addItem(QString::number(order));
  cmbRolloffFactor = AddCombo(grid, row, page, "&Rolloff Factor:", "cmbRolloffFactor");
  // The text is only for show and the whole number is the item's data: 15 appears as "0.15", while
  // selecting and storing go by 15.
  for (int32_t r : {12, 13, 15, 18}) cmbRolloffFactor->addItem(QStringLiteral("0.%1").arg(r), r);
  AddSettingControl(SharedSetting::LevelUnit, grid, row, page);
  AddSettingControl(SharedSetting::ReferenceSource, grid, row, page);
  AddSettingControl(SharedSetting::EqualizerState, grid, row, page);
  AddSettingControl(SharedSetting::BerSamples, grid, row, page);
  // Connected after the orders are added, since the first item put into an empty combo box already
  // changes its index and would run the handler.
  if (mSetup.Family().OrderSetsDefaults)
    connect(cmbOrderofQam, &QComboBox::currentIndexChanged, this, [this] { cmbOrderofQam_Click(); });
}

void frmFreqList::cmbOrderofQam_Click() {
  double rate = 0;
  int32_t rollOff = 0;
  if (cmbOrderofQam->currentText() == QStringLiteral("64")) {
    rollOff = 18;
    rate = 5.056941;
  } else if (cmbOrderofQam->currentText() == QStringLiteral("256")) {
    rollOff = 12;
    rate = 5.360537;
  } else {
    // Any other order leaves the roll-off and the symbol rate as they stand.
    return;
  }
  SelectByData(cmbRolloffFactor, rollOff);
  txtDefaultSymbolRate->setText(QString::fromStdString(SymbolRateCellText(rate)));
}

void frmFreqList::FillSettings() {
  FillSawBwEntries({0, 2, 6, 7, 8});
  const process::SharedDialogValues v = process::ReadSharedDialogValues(mSetup);
  FillSettingControls(v);
  // The order's defaults first, then the setup's own roll-off and default symbol rate.
  SelectByText(cmbOrderofQam, std::to_string(mSetup.OrderOfQam()));
  // Selecting the order may have run cmbOrderofQam_Click. A setup with order 64 and roll-off 15
  // would then show 18 and 5.056941; this line and the next bring back its own values.
  SelectByData(cmbRolloffFactor, mSetup.RollOffFactor());
  txtDefaultSymbolRate->setText(QString::fromStdString(v.DefaultSymbolRate));
}

void frmFreqList::WriteSettings() {
  process::SharedDialogValues v;
  ReadSettingControls(v);
  process::WriteSharedDialogValues(
      mSetup, v,
      {SharedSetting::BerSamples, SharedSetting::EqualizerState, SharedSetting::LevelUnit,
       SharedSetting::ReferenceSource});
  mSetup.setOrderOfQam(cmbOrderofQam->currentText().toInt());
  mSetup.setRollOffFactor(cmbRolloffFactor->currentData().toInt());
  process::WriteSharedDialogValues(
      mSetup, v,
      {SharedSetting::SawBw, SharedSetting::Zin, SharedSetting::DefaultSymbolRate, SharedSetting::MaxSettlingTime,
       SharedSetting::AutoShoulderSAW, SharedSetting::CoupleDisplayAndSave});
}

}  // namespace vel::process::qam
