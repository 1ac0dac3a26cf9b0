#include "process/Ax/frmFreqList.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QLineEdit>

#include "common/modFormat.h"
#include "common/modLocaleInfo.h"
#include "process/Ax/clsSetup.h"
#include "process/core/qt/SetupDialogRegistration.h"

namespace vel::process::ax {

namespace {

using process::SharedSetting;

// ISetup.Edit shows this dialog once the plug-in (or a test) has this part linked in.
const bool kRegistered = process::RegisterSetupDialog<frmFreqList, clsSetup>();

std::string SymbolRateText(double msymb) { return FormatInvariant(msymb, "#0.000", true); }

}  // namespace

const process::FreqSymbolRateLimits& AxFreqLimits() {
  static const process::FreqSymbolRateLimits limits{3, 1000.0000009, 0.1, 7.0, 0.001, "#0.000"};
  return limits;
}

frmFreqList::frmFreqList(AxSetupModel& setup, QWidget* parent)
    : process::SetupDialog(setup,
                           Shape{{QStringLiteral("Use&r Field"), QStringLiteral("Center &Frequency"),
                                  QStringLiteral("Sy&mbol Rate")},
                                 process::SetupListTable::EDIT_TEXT,
                                 process::KF_DECIMAL,
                                 {},
                                 true,
                                 true,
                                 AxFreqLimits(),
                                 "###.0000000",
                                 "#0.000"},
                           parent),
      mSetup(setup) {
  (void)kRegistered;
  BuildPages();
}

void frmFreqList::BuildSettingsPage(QWidget* page) {
  auto* grid = new QGridLayout(page);
  int row = 0;
  AddSettingControl(SharedSetting::Zin, grid, row, page);
  AddSettingControl(SharedSetting::SawBw, grid, row, page);
  cmbOrderofQam = AddCombo(grid, row, page, "&Order of QAM:", "cmbOrderofQam");
  for (int32_t order : {4, 16, 32, 64, 128, 256}) cmbOrderofQam->addItem(QString::number(order), order);
  // A setup that took the receiver's settings over may leave the order to the receiver.
  cmbOrderofQam->addItem(QStringLiteral("Auto"), 0);
  cmbRolloffFactor = AddCombo(grid, row, page, "&Rolloff Factor:", "cmbRolloffFactor");
  for (int32_t r : {12, 13, 15, 18, 20, 25, 30})
    cmbRolloffFactor->addItem(QString::fromStdString(FormatInvariant(r / 100.0, "0.00")), r);
  AddSettingControl(SharedSetting::LevelUnit, grid, row, page);
  AddSettingControl(SharedSetting::ReferenceSource, grid, row, page);
  AddSettingControl(SharedSetting::BerSamples, grid, row, page);
  grid->setRowStretch(row, 1);
}

void frmFreqList::BuildApplicationPage(QFormLayout* form) {
  AddApplicationControl(SharedSetting::DefaultSymbolRate, form);
}

void frmFreqList::FillSettings() {
  FillSawBwEntries({0, 2, 6, 7, 8});
  process::SharedDialogValues v = process::ReadSharedDialogValues(mSetup);
  v.DefaultSymbolRate = SymbolRateText(mSetup.DefaultSymbolRate());
  FillSettingControls(v);
  SelectByData(cmbOrderofQam, mSetup.OrderOfQam());
  SelectByData(cmbRolloffFactor, mSetup.RollOffFactor());
}

bool frmFreqList::CheckSettings() { return CheckDefaultSymbolRate(); }

void frmFreqList::WriteSettings() {
  process::SharedDialogValues v;
  ReadSettingControls(v);
  process::WriteSharedDialogValues(mSetup, v,
                                   {SharedSetting::BerSamples, SharedSetting::LevelUnit, SharedSetting::ReferenceSource});
  mSetup.setOrderOfQam(cmbOrderofQam->currentData().toInt());
  mSetup.setRollOffFactor(cmbRolloffFactor->currentData().toInt());
  process::WriteSharedDialogValues(mSetup, v,
                                   {SharedSetting::SawBw, SharedSetting::Zin, SharedSetting::DefaultSymbolRate,
                                    SharedSetting::MaxSettlingTime, SharedSetting::CoupleDisplayAndSave});
}

std::string frmFreqList::ChannelThirdText(int32_t channel) { return SymbolRateText(mSetup.SymbolRate(channel)); }

void frmFreqList::WriteChannelThird(int32_t channel, const std::string& text) {
  mSetup.setSymbolRate(channel, ValInvariant(text));
}

QString frmFreqList::NewChannelThirdText() { return txtDefaultSymbolRate->text(); }

}  // namespace vel::process::ax
