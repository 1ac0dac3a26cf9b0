// The shared static settings' controls of the setup dialog.
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "common/modFormat.h"
#include "common/modLocaleInfo.h"
#include "process/core/SetupDialogRows.h"
#include "process/core/qt/KeyFilter.h"
#include "process/core/qt/SetupDialog.h"

namespace vel::process {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
}  // namespace

// Puts the label in column 0 and the box in column 1 of the current row, then advances the
// caller's row so that the next control lands below. The buddy link is what lets the ampersand in
// the label move the focus to the box.
QComboBox* SetupDialog::AddCombo(QGridLayout* grid, int& row, QWidget* page, const char* label, const char* name) {
  auto* combo = new QComboBox(page);
  combo->setObjectName(QString::fromUtf8(name));
  combo->setMinimumWidth(133);
  combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  auto* l = new QLabel(QString::fromUtf8(label), page);
  l->setBuddy(combo);
  grid->addWidget(l, row, 0);
  grid->addWidget(combo, row, 1);
  ++row;
  return combo;
}

// Each case stores its control in the member of that setting; FillSettingControls and
// ReadSettingControls later skip the members that are null. The settings built by
// AddApplicationControl fall through to the default and add nothing here.
void SetupDialog::AddSettingControl(SharedSetting setting, QGridLayout* grid, int& row, QWidget* page) {
  auto addCombo = [&](QComboBox*& combo, const char* label, const char* name) {
    combo = AddCombo(grid, row, page, label, name);
  };
  switch (setting) {
    case SharedSetting::Zin:
      addCombo(cmbZin, "&Input Route:", "cmbZin");
      // The number beside each entry is what ReadSettingControls returns as ZinData, so the
      // captions may change but the numbers are data.
      cmbZin->addItem(QStringLiteral("Receiver"), 2);
      cmbZin->addItem(QStringLiteral("Receiver (50 ohm)"), 50);
      cmbZin->addItem(QStringLiteral("Receiver (75 ohm)"), 75);
      cmbZin->addItem(QStringLiteral("Demod"), 4);
      cmbZin->addItem(QStringLiteral("IF"), 128);
      // The high adjacent-channel-power filter exists on the receiver inputs only (routes
      // with the bit of value 2); its tick stays as it is.
      connect(cmbZin, &QComboBox::currentIndexChanged, this, [this] {
        // Routes 2, 50 (32+16+2) and 75 (64+8+2+1) contain the bit, while 4 and 128 do not. The
        // box is looked up when the signal arrives, so it may be created after the route list or
        // not at all.
        if (chkHiACP) chkHiACP->setEnabled((cmbZin->currentData().toInt() & 2) != 0);
      });
      break;
    case SharedSetting::HiACP:
      chkHiACP = BoxRight(QStringLiteral("&High Adj. Channel Power Filter"), page);
      chkHiACP->setObjectName(QStringLiteral("chkHiACP"));
      grid->addWidget(chkHiACP, row++, 0, 1, 2, Qt::AlignLeft);
      break;
    // The list stays empty here; FillSawBwEntries has to fill it before FillSettingControls can
    // select a bandwidth.
    case SharedSetting::SawBw: addCombo(cmbSawBw, "SA&W Filter Bandwidth:", "cmbSawBw"); break;
    case SharedSetting::LevelUnit:
      addCombo(cmbLevelUnit, "Level &Unit:", "cmbLevelUnit");
      cmbLevelUnit->addItems({QStringLiteral("dBpW"), QString::fromUtf8("dBµW"), QStringLiteral("dBm"),
                              QString::fromUtf8("dBµV"), QStringLiteral("dBmV"), QStringLiteral("mV")});
      // Connected after the entries are added, so that the automatic selection of the first unit
      // does not trigger a rename.
      connect(cmbLevelUnit, &QComboBox::currentIndexChanged, this,
              [this] { RenameLevelUnit(S(cmbLevelUnit->currentText())); });
      break;
    case SharedSetting::ReferenceSource:
      addCombo(cmbReference, "10 MHz &Reference:", "cmbReference");
      // This setting is stored by position, as is the equalizer's, so the order of the entries is
      // part of the data.
      cmbReference->addItems({QStringLiteral("Internal"), QStringLiteral("External")});
      break;
    case SharedSetting::EqualizerState:
      addCombo(cmbEqualizer, "&Equalizer:", "cmbEqualizer");
      cmbEqualizer->addItems({QStringLiteral("Off"), QStringLiteral("On"), QStringLiteral("Freeze")});
      break;
    case SharedSetting::BerSamples:
      addCombo(cmbBerIntegration, "&BER Integration (Samples):", "cmbBerIntegration");
      cmbBerIntegration->addItems(
          {QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("100"), QStringLiteral("1000")});
      break;
    default: break;
  }
}

// The parent of the new controls is taken from the form, which must therefore already be installed
// on its page.
void SetupDialog::AddApplicationControl(SharedSetting setting, QFormLayout* form) {
  QWidget* page = form->parentWidget();
  if (setting == SharedSetting::AutoShoulderSAW) {
    chkAutoShoulderSAW = BoxRight(QStringLiteral("Auto-select SAW Filter &BW for Shoulder Measurements:"), page);
    chkAutoShoulderSAW->setObjectName(QStringLiteral("chkAutoShoulderSAW"));
    form->addRow(chkAutoShoulderSAW);
  } else if (setting == SharedSetting::DefaultSymbolRate) {
    txtDefaultSymbolRate = new QLineEdit(page);
    txtDefaultSymbolRate->setObjectName(QStringLiteral("txtDefaultSymbolRate"));
    txtDefaultSymbolRate->setFixedWidth(96);
    KeyFilter::Install(txtDefaultSymbolRate, KF_DECIMAL, mintDecimalKey);
    auto* label = new QLabel(QStringLiteral("&Default Symbol Rate (MSymb/s):"), page);
    label->setBuddy(txtDefaultSymbolRate);
    form->addRow(label, txtDefaultSymbolRate);
  }
}

// The number is kept as the entry's data: 0 gives "Off" with data 0, 8 gives "8 MHz" with data 8.
// Clearing first allows repeated calls but drops the selection. The box itself must exist, as it
// is not tested for null.
void SetupDialog::FillSawBwEntries(std::initializer_list<int32_t> mhz) {
  cmbSawBw->clear();
  for (int32_t bw : mhz)
    cmbSawBw->addItem(bw == 0 ? QStringLiteral("Off") : QStringLiteral("%1 MHz").arg(bw), bw);
}

// Controls that this dialog does not have are skipped, but the settling time and the couple box
// are used untested and must have been created before.
void SetupDialog::FillSettingControls(const SharedDialogValues& v) {
  if (cmbBerIntegration) SelectByText(cmbBerIntegration, v.BerIntegration);
  if (cmbEqualizer) SelectByIndex(cmbEqualizer, v.EqualizerIndex);
  if (cmbLevelUnit) SelectByText(cmbLevelUnit, v.LevelUnit);
  if (cmbReference) SelectByIndex(cmbReference, v.ReferenceIndex);
  if (cmbZin) SelectByData(cmbZin, v.ZinData);
  if (chkHiACP) chkHiACP->setChecked(v.HiACP);
  if (cmbSawBw) SelectByData(cmbSawBw, v.SawBwData);
  if (txtDefaultSymbolRate) txtDefaultSymbolRate->setText(Q(v.DefaultSymbolRate));
  txtMaxSettlingTime->setText(Q(v.MaxSettlingTime));
  if (chkAutoShoulderSAW) chkAutoShoulderSAW->setChecked(v.AutoShoulderSAW);
  chkCouple->setChecked(v.CoupleDisplayAndSave);
}

// Fields without a control keep the value the caller passed in. The filter tick is read even while
// its box is disabled, so it survives a change of the input route.
void SetupDialog::ReadSettingControls(SharedDialogValues& v) const {
  if (cmbBerIntegration) v.BerIntegration = S(cmbBerIntegration->currentText());
  if (cmbEqualizer) v.EqualizerIndex = cmbEqualizer->currentIndex();
  if (cmbLevelUnit) v.LevelUnit = S(cmbLevelUnit->currentText());
  if (cmbReference) v.ReferenceIndex = cmbReference->currentIndex();
  if (cmbZin) v.ZinData = cmbZin->currentData().toInt();
  if (chkHiACP) v.HiACP = chkHiACP->isChecked();
  if (cmbSawBw) v.SawBwData = cmbSawBw->currentData().toInt();
  if (txtDefaultSymbolRate) v.DefaultSymbolRate = S(txtDefaultSymbolRate->text());
  v.MaxSettlingTime = S(txtMaxSettlingTime->text());
  if (chkAutoShoulderSAW) v.AutoShoulderSAW = chkAutoShoulderSAW->isChecked();
  v.CoupleDisplayAndSave = chkCouple->isChecked();
}

void SetupDialog::BuildApplicationPage(QFormLayout* form) {
  for (SharedSetting setting : mShape.ApplicationSettings) AddApplicationControl(setting, form);
}

// A dialog without the symbol rate field passes at once.
bool SetupDialog::CheckSettings() { return !txtDefaultSymbolRate || CheckDefaultSymbolRate(); }

std::string SetupDialog::SymbolRateCellText(double msymb) const {
  return FormatInvariant(msymb, mShape.SymbolRatePattern, true);
}

// Only a symbol rate range error fails: the page with the field is shown and the typed text stays
// for correction. Otherwise the text is rewritten in the pattern that SymbolRateCellText also
// uses, so a later ReadSettingControls picks up the formatted number.
bool SetupDialog::CheckDefaultSymbolRate() {
  double s = ValInvariant(S(txtDefaultSymbolRate->text()));
  if (ValidateFreqAndSymbolRate(mShape.Limits, nullptr, &s) == FC_SYMBOLRATE_RANGE) {
    ShowPage(1, txtDefaultSymbolRate);
    return false;
  }
  txtDefaultSymbolRate->setText(Q(FormatInvariant(s, mShape.SymbolRatePattern, true)));
  return true;
}

}  // namespace vel::process
