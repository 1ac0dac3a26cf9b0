/*
 * Builds the dialog's receiver and application pages and moves their values between the controls
 * and the setup. Each combo box made here carries the value to store as its entry's item data:
 * filling selects by that data and writing reads it back, so the labels are for display only.
 * Shared settings go through the base class's controls and a SharedDialogValues in between. The
 * priority column works by text instead, with the same two strings in the channel list and the
 * default priority's combo box.
 */
#include "process/Bx/frmFreqList.h"

#include <QFormLayout>
#include <QLabel>

#include "platform/runtime/Runtime.h"
#include "process/Bx/clsSetup.h"
#include "process/core/StaticSettingsDialog.h"
#include "process/core/qt/SetupDialogRegistration.h"

namespace vel::process::bx {

namespace {

// The priority column's and the default priority's entries, with their values
// (KorStatusHierarchicalModes).
const QString kHigh = QStringLiteral("High");
const QString kLow = QStringLiteral("Low");

// ISetup.Edit shows this dialog once the plug-in (or a test) has this part linked in.
[[maybe_unused]] const bool kRegistered = process::RegisterSetupDialog<frmFreqList, clsSetup>();

}  // namespace

// Built on the first call and kept until the program ends, so the dialog's options can refer to
// it.
const process::FreqSymbolRateLimits& BxFreqLimits() {
  static const process::FreqSymbolRateLimits limits{3, 1000.0000009, 0, 0};
  return limits;
}

frmFreqList::frmFreqList(BxSetupModel& setup, QWidget* parent)
    : FamilySetupDialog(setup,
                        {.ChannelHeadings = {QStringLiteral("Use&r Field"), QStringLiteral("Center &Frequency"),
                                             QStringLiteral("&Priority")},
                         .ThirdEditor = process::SetupListTable::EDIT_CHOICE,
                         .ThirdFilter = process::KF_ANY,
                         .ThirdChoices = {kHigh, kLow},
                         .ThirdIsNumber = false,
                         .ThirdIsSymbolRate = false,
                         .Limits = BxFreqLimits(),
                         .CheckedFrequencyPattern = "###.0000000",
                         .ApplicationSettings = {SharedSetting::AutoShoulderSAW}},
                        parent) {
  // Called here rather than left to the base constructor: virtual calls made there would not reach
  // this class's overrides, and the nullptr initialisers of the combo pointers, which run after
  // it, would wipe what the page builders had stored.
  BuildPages();
}

void frmFreqList::BuildSettingsPage(QGridLayout* grid, int& row, QWidget* page) {
  AddSettingControl(SharedSetting::Zin, grid, row, page);
  AddSettingControl(SharedSetting::HiACP, grid, row, page);
  AddSettingControl(SharedSetting::SawBw, grid, row, page);
  cmbChanBw = AddCombo(grid, row, page, "&Channel Bandwidth:", "cmbChanBw");
  // The item data is the bare number: "7 MHz" carries 7, which WriteSettings passes to setChanBw.
  for (int mhz : {6, 7, 8}) cmbChanBw->addItem(QStringLiteral("%1 MHz").arg(mhz), mhz);
  AddSettingControl(SharedSetting::LevelUnit, grid, row, page);
  AddSettingControl(SharedSetting::ReferenceSource, grid, row, page);
  AddSettingControl(SharedSetting::BerSamples, grid, row, page);
  cmbSystOpt = AddCombo(grid, row, page, "System &Optimisation:", "cmbSystOpt");
  // The numbers 0 to 3 are what the setup stores; entries may be reordered or reworded, but each
  // must keep its number.
  cmbSystOpt->addItem(QStringLiteral("Mobile"), 0);
  cmbSystOpt->addItem(QStringLiteral("Stationary Fast/SFN"), 1);
  cmbSystOpt->addItem(QStringLiteral("Stationary Slow/High Noise"), 2);
  cmbSystOpt->addItem(QStringLiteral("Stationary Slow/Laboratory"), 3);
}

void frmFreqList::BuildApplicationPage(QFormLayout* form) {
  FamilySetupDialog::BuildApplicationPage(form);
  QWidget* page = form->parentWidget();
  cmbDefaultPriority = new QComboBox(page);
  cmbDefaultPriority->setObjectName(QStringLiteral("cmbDefaultPriority"));
  cmbDefaultPriority->addItem(kHigh, 1);
  cmbDefaultPriority->addItem(kLow, 0);
  auto* label = new QLabel(QStringLiteral("&Default Priority:"), page);
  // The label's Alt+D shortcut moves the focus to the combo box only through this buddy link.
  label->setBuddy(cmbDefaultPriority);
  form->addRow(label, cmbDefaultPriority);
}

void frmFreqList::FillSettings() {
  // No 2 MHz filter on a DVB-T receiver: a setup holding 2 shows "Off".
  FillSawBwEntries({0, 6, 7, 8});
  // Comes after the filter entries are in place, so that the stored bandwidth has an entry to be
  // selected.
  FillSettingControls(process::ReadSharedDialogValues(mSetup));
  SelectByData(cmbChanBw, mSetup.ChanBw());
  // The default priority is written as a double but the item data are integers, hence the
  // conversion before the search.
  SelectByData(cmbDefaultPriority, rt::CLng(mSetup.DefaultPriority()));
  SelectByData(cmbSystOpt, mSetup.SystOpt());
}

// The controls are read once into v, then written in groups, so that this dialog's own three
// values take their place between the shared ones.
void frmFreqList::WriteSettings() {
  process::SharedDialogValues v;
  ReadSettingControls(v);
  process::WriteSharedDialogValues(mSetup, v, {SharedSetting::Zin, SharedSetting::HiACP, SharedSetting::SawBw});
  mSetup.setChanBw(cmbChanBw->currentData().toInt());
  mSetup.setDefaultPriority(cmbDefaultPriority->currentData().toDouble());
  process::WriteSharedDialogValues(mSetup, v,
                                   {SharedSetting::LevelUnit, SharedSetting::ReferenceSource, SharedSetting::BerSamples});
  mSetup.setSystOpt(cmbSystOpt->currentData().toInt());
  process::WriteSharedDialogValues(
      mSetup, v,
      {SharedSetting::MaxSettlingTime, SharedSetting::AutoShoulderSAW, SharedSetting::CoupleDisplayAndSave});
}

// "High" for korHigh, "Low" for any other value.
std::string frmFreqList::ChannelThirdText(int32_t channel) {
  // A stored 2 would show as "Low" and become 0 once that text is written back.
  return (mSetup.Priority(channel) == 1 ? kHigh : kLow).toStdString();
}

// A text other than "High" ("-" of a row not filled in) is Low.
void frmFreqList::WriteChannelThird(int32_t channel, const std::string& text) {
  // The comparison is exact, case included, so the text must come from kHigh itself.
  mSetup.setPriority(channel, QString::fromStdString(text) == kHigh ? 1 : 0);
}

// Takes the combo box as it stands, so a changed default counts before WriteSettings has stored
// it.
QString frmFreqList::NewChannelThirdText() { return cmbDefaultPriority->currentText(); }

}  // namespace vel::process::bx
