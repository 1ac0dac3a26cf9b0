#include "process/Cx/frmFreqList.h"

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/modLocaleInfo.h"
#include "process/Cx/CxDialogSettings.h"
#include "process/core/SetupDialogHook.h"
#include "process/core/SetupDialogRows.h"
#include "process/core/qt/KeyFilter.h"

namespace vel::process::cx {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// ISetup.Edit shows this dialog once the plug-in (or a test) has this part linked in.
const bool kRegistered = [] {
  process::SetupDialogHook<clsSetup>::Set([](clsSetup& setup) { return frmFreqList::EditSetup(setup); });
  return true;
}();

}  // namespace

std::string frmFreqList::EditSetup(clsSetup& setup) {
  // Without a running Qt application (a library used without the program) there is no
  // dialog to show, and nothing is edited.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return {};
  frmFreqList dialog(setup, QApplication::activeWindow());
  dialog.exec();
  if (dialog.Failure()) std::rethrow_exception(dialog.Failure());
  return dialog.Tag;
}

frmFreqList::frmFreqList(clsSetup& setup, QWidget* parent)
    : process::SetupDialog(setup,
                           Shape{{QStringLiteral("Use&r Field"), QStringLiteral("Pilot &Frequency"),
                                  QStringLiteral("Sy&mbol Rate")},
                                 process::SetupListTable::EDIT_TEXT,
                                 process::KF_DECIMAL,
                                 {},
                                 true,
                                 true,
                                 CxFreqLimits()},
                           parent),
      mSetup(setup) {
  (void)kRegistered;
  BuildPages();
}

void frmFreqList::BuildSettingsPage(QWidget* page) {
  auto* grid = new QGridLayout(page);
  int row = 0;
  auto addCombo = [&](QComboBox*& combo, const char* label, const char* name) {
    combo = new QComboBox(page);
    combo->setObjectName(QString::fromUtf8(name));
    // At least 2000 twips, wider where an entry needs it.
    combo->setMinimumWidth(133);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* l = new QLabel(QString::fromUtf8(label), page);
    l->setBuddy(combo);
    grid->addWidget(l, row, 0);
    grid->addWidget(combo, row, 1);
    ++row;
  };
  addCombo(cmbZin, "&Input Route:", "cmbZin");
  cmbZin->addItem(QStringLiteral("Receiver"), 2);
  cmbZin->addItem(QStringLiteral("Receiver (50 ohm)"), 50);
  cmbZin->addItem(QStringLiteral("Receiver (75 ohm)"), 75);
  cmbZin->addItem(QStringLiteral("Demod"), 4);
  cmbZin->addItem(QStringLiteral("IF"), 128);

  chkHiACP = BoxRight(QStringLiteral("&High Adj. Channel Power Filter"), page);
  chkHiACP->setObjectName(QStringLiteral("chkHiACP"));
  grid->addWidget(chkHiACP, row++, 0, 1, 2, Qt::AlignLeft);

  addCombo(cmbSawBw, "SA&W Filter Bandwidth:", "cmbSawBw");

  fraRejFilt = new QGroupBox(QStringLiteral("&Rejection Filter"), page);
  fraRejFilt->setObjectName(QStringLiteral("fraRejFilt"));
  fraRejFilt->setCheckable(true);
  fraRejFilt->setChecked(false);
  auto* inner = new QGridLayout(fraRejFilt);
  cmbRegFiltNotchWidth = new QComboBox(fraRejFilt);
  cmbRegFiltNotchWidth->setObjectName(QStringLiteral("cmbRegFiltNotchWidth"));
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
  grid->addWidget(fraRejFilt, row++, 0, 1, 2);

  addCombo(cmbLevelUnit, "Level &Unit:", "cmbLevelUnit");
  cmbLevelUnit->addItems({QStringLiteral("dBpW"), QString::fromUtf8("dBµW"), QStringLiteral("dBm"),
                          QString::fromUtf8("dBµV"), QStringLiteral("dBmV"), QStringLiteral("mV")});
  addCombo(cmbReference, "10 MHz &Reference:", "cmbReference");
  cmbReference->addItems({QStringLiteral("Internal"), QStringLiteral("External")});
  addCombo(cmbEqualizer, "&Equalizer:", "cmbEqualizer");
  cmbEqualizer->addItems({QStringLiteral("Off"), QStringLiteral("On"), QStringLiteral("Freeze")});
  addCombo(cmbBerIntegration, "&BER Integration (Samples):", "cmbBerIntegration");
  cmbBerIntegration->addItems({QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("100"), QStringLiteral("1000")});
  grid->setRowStretch(row, 1);

  // The high adjacent-channel-power filter exists on the receiver inputs only (routes
  // with the bit of value 2); its tick stays as it is.
  connect(cmbZin, &QComboBox::currentIndexChanged, this,
          [this] { chkHiACP->setEnabled((cmbZin->currentData().toInt() & 2) != 0); });
  connect(cmbLevelUnit, &QComboBox::currentIndexChanged, this,
          [this] { RenameLevelUnit(S(cmbLevelUnit->currentText())); });
}

void frmFreqList::BuildApplicationPage(QFormLayout* form) {
  QWidget* page = form->parentWidget();
  chkAutoShoulderSAW = BoxRight(QStringLiteral("Auto-select SAW Filter &BW for Shoulder Measurements:"), page);
  chkAutoShoulderSAW->setObjectName(QStringLiteral("chkAutoShoulderSAW"));
  form->addRow(chkAutoShoulderSAW);
  txtDefaultSymbolRate = new QLineEdit(page);
  txtDefaultSymbolRate->setObjectName(QStringLiteral("txtDefaultSymbolRate"));
  txtDefaultSymbolRate->setFixedWidth(96);
  process::KeyFilter::Install(txtDefaultSymbolRate, process::KF_DECIMAL, mintDecimalKey);
  auto* label = new QLabel(QStringLiteral("&Default Symbol Rate (MSymb/s):"), page);
  label->setBuddy(txtDefaultSymbolRate);
  form->addRow(label, txtDefaultSymbolRate);
}

void frmFreqList::FillSettings() {
  cmbSawBw->clear();
  cmbSawBw->addItem(QStringLiteral("Off"), 0);
  cmbSawBw->addItem(QStringLiteral("2 MHz"), 2);
  cmbSawBw->addItem(QStringLiteral("6 MHz"), 6);
  cmbSawBw->addItem(QStringLiteral("7 MHz"), 7);
  cmbSawBw->addItem(QStringLiteral("8 MHz"), 8);

  const CxDialogSettings v = ReadCxDialogSettings(mSetup);
  SelectByText(cmbBerIntegration, v.BerIntegration);
  SelectByIndex(cmbEqualizer, v.EqualizerIndex);
  SelectByText(cmbLevelUnit, v.LevelUnit);
  SelectByIndex(cmbReference, v.ReferenceIndex);
  SelectByData(cmbZin, v.ZinData);
  chkHiACP->setChecked(v.HiACP);
  SelectByData(cmbSawBw, v.SawBwData);
  fraRejFilt->setChecked(v.RejFilt);
  SelectByIndex(cmbRegFiltNotchWidth, v.NotchWidthIndex);
  txtRegFiltNotchFreq->setText(Q(v.NotchFrequency));
  txtDefaultSymbolRate->setText(Q(v.DefaultSymbolRate));
  txtMaxSettlingTime->setText(Q(v.MaxSettlingTime));
  chkAutoShoulderSAW->setChecked(v.AutoShoulderSAW);
  chkCouple->setChecked(v.CoupleDisplayAndSave);
}

bool frmFreqList::CheckSettings() {
  if (fraRejFilt->isChecked() && !CheckNotchFrequency(ValInvariant(S(txtRegFiltNotchFreq->text())))) {
    ShowPage(0, txtRegFiltNotchFreq);
    return false;
  }
  double s = ValInvariant(S(txtDefaultSymbolRate->text()));
  if (process::ValidateFreqAndSymbolRate(CxFreqLimits(), nullptr, &s) == process::FC_SYMBOLRATE_RANGE) {
    ShowPage(1, txtDefaultSymbolRate);
    return false;
  }
  txtDefaultSymbolRate->setText(Q(process::SymbolRateText(s)));
  return true;
}

void frmFreqList::WriteSettings() {
  CxDialogSettings v;
  v.BerIntegration = S(cmbBerIntegration->currentText());
  v.EqualizerIndex = cmbEqualizer->currentIndex();
  v.LevelUnit = S(cmbLevelUnit->currentText());
  v.ReferenceIndex = cmbReference->currentIndex();
  v.ZinData = cmbZin->currentData().toInt();
  v.HiACP = chkHiACP->isChecked();
  v.SawBwData = cmbSawBw->currentData().toInt();
  v.RejFilt = fraRejFilt->isChecked();
  v.NotchWidthIndex = cmbRegFiltNotchWidth->currentIndex();
  v.NotchFrequency = S(txtRegFiltNotchFreq->text());
  v.DefaultSymbolRate = S(txtDefaultSymbolRate->text());
  v.MaxSettlingTime = S(txtMaxSettlingTime->text());
  v.AutoShoulderSAW = chkAutoShoulderSAW->isChecked();
  v.CoupleDisplayAndSave = chkCouple->isChecked();
  WriteCxDialogSettings(mSetup, v);
}

std::string frmFreqList::ChannelThirdText(int32_t channel) {
  return process::SymbolRateText(mSetup.SymbolRate(channel));
}

void frmFreqList::WriteChannelThird(int32_t channel, const std::string& text) {
  mSetup.setSymbolRate(channel, ValInvariant(text));
}

QString frmFreqList::NewChannelThirdText() { return txtDefaultSymbolRate->text(); }

}  // namespace vel::process::cx
