/*
 * Puts the receiver settings of the 8VSB setup on a dialog page and carries them to the setup and
 * back. BuildSettingsPage creates the rejection filter's widgets, which the other three overrides
 * use without a null check, so it has to run first. FillSettings loads the controls from a
 * CxDialogSettings value, CheckSettings judges what was entered, and WriteSettings gathers the
 * controls into a new value for the setup.
 */
#include "process/Cx/frmFreqList.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/modLocaleInfo.h"
#include "process/Cx/CxDialogSettings.h"
#include "process/core/qt/SetupDialogRegistration.h"
#include "process/core/qt/KeyFilter.h"

namespace vel::process::cx {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// ISetup.Edit shows this dialog once the plug-in (or a test) has this part linked in.
[[maybe_unused]] const bool kRegistered = process::RegisterSetupDialog<frmFreqList, clsSetup>();

}  // namespace

std::string frmFreqList::EditSetup(clsSetup& setup) { return process::ShowSetupDialog<frmFreqList>(setup); }

frmFreqList::frmFreqList(clsSetup& setup, QWidget* parent)
    : FamilySetupDialog(setup,
                        {.ChannelHeadings = {QStringLiteral("Use&r Field"), QStringLiteral("Pilot &Frequency"),
                                             QStringLiteral("Sy&mbol Rate")},
                         .Limits = CxFreqLimits(),
                         .ApplicationSettings = {SharedSetting::AutoShoulderSAW,
                                                 SharedSetting::DefaultSymbolRate}},
                        parent) {
  // Called here and not left to the base constructor: while the base is being built, a virtual
  // call does not yet reach this class's BuildSettingsPage.
  BuildPages();
}

void frmFreqList::BuildSettingsPage(QGridLayout* grid, int& row, QWidget* page) {
  AddSettingControl(SharedSetting::Zin, grid, row, page);
  AddSettingControl(SharedSetting::HiACP, grid, row, page);
  AddSettingControl(SharedSetting::SawBw, grid, row, page);

  fraRejFilt = new QGroupBox(QStringLiteral("&Rejection Filter"), page);
  fraRejFilt->setObjectName(QStringLiteral("fraRejFilt"));
  // A checkable group box disables its children while unchecked, so the notch fields can be edited
  // only with the filter on.
  fraRejFilt->setCheckable(true);
  fraRejFilt->setChecked(false);
  auto* inner = new QGridLayout(fraRejFilt);
  cmbRegFiltNotchWidth = new QComboBox(fraRejFilt);
  cmbRegFiltNotchWidth->setObjectName(QStringLiteral("cmbRegFiltNotchWidth"));
  // The order matters: the list position is the width value, and clsSetup::OwnStaticValue prints 0
  // to 3 as 100 to 100000 Hz. Position 2, for example, is 10 kHz.
  cmbRegFiltNotchWidth->addItems(
      {QStringLiteral("100 Hz"), QStringLiteral("1 kHz"), QStringLiteral("10 kHz"), QStringLiteral("100 kHz")});
  cmbRegFiltNotchWidth->setFixedWidth(120);
  txtRegFiltNotchFreq = new QLineEdit(fraRejFilt);
  txtRegFiltNotchFreq->setObjectName(QStringLiteral("txtRegFiltNotchFreq"));
  txtRegFiltNotchFreq->setFixedWidth(120);
  process::KeyFilter::Install(txtRegFiltNotchFreq, process::KF_DECIMAL, mintDecimalKey);
  auto* lw = new QLabel(QStringLiteral("Notch &Width:"), fraRejFilt);
  lw->setBuddy(cmbRegFiltNotchWidth);
  auto* lf = new QLabel(QStringLiteral("Notch &Frequency (MHz):"), fraRejFilt);
  lf->setBuddy(txtRegFiltNotchFreq);
  inner->addWidget(lw, 0, 0);
  inner->addWidget(cmbRegFiltNotchWidth, 0, 1);
  inner->addWidget(lf, 1, 0);
  inner->addWidget(txtRegFiltNotchFreq, 1, 1);
  // Spans both columns; row is the caller's counter, so the controls added below land under the
  // group.
  grid->addWidget(fraRejFilt, row++, 0, 1, 2);

  AddSettingControl(SharedSetting::LevelUnit, grid, row, page);
  AddSettingControl(SharedSetting::ReferenceSource, grid, row, page);
  AddSettingControl(SharedSetting::EqualizerState, grid, row, page);
  AddSettingControl(SharedSetting::BerSamples, grid, row, page);
}

void frmFreqList::FillSettings() {
  FillSawBwEntries({0, 2, 6, 7, 8});
  const CxDialogSettings v = ReadCxDialogSettings(mSetup);
  FillSettingControls(v);
  fraRejFilt->setChecked(v.RejFilt);
  SelectByIndex(cmbRegFiltNotchWidth, v.NotchWidthIndex);
  txtRegFiltNotchFreq->setText(Q(v.NotchFrequency));
}

bool frmFreqList::CheckSettings() {
  // The notch frequency is checked only while the filter is on, matching SetConfiguration, which
  // sends the notch only then. The first failed check ends the call.
  if (fraRejFilt->isChecked() && !CheckNotchFrequency(ValInvariant(S(txtRegFiltNotchFreq->text())))) {
    ShowPage(0, txtRegFiltNotchFreq);
    return false;
  }
  return CheckDefaultSymbolRate();
}

// Starts from a default value, so a setting not copied here would reach the setup as its default.
void frmFreqList::WriteSettings() {
  CxDialogSettings v;
  ReadSettingControls(v);
  v.RejFilt = fraRejFilt->isChecked();
  v.NotchWidthIndex = cmbRegFiltNotchWidth->currentIndex();
  v.NotchFrequency = S(txtRegFiltNotchFreq->text());
  WriteCxDialogSettings(mSetup, v);
}

}  // namespace vel::process::cx
