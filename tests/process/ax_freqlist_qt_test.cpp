// The family Ax setup dialog, offscreen: a new setup's pages, the order of QAM with its
// "Auto" entry, OK's checks with their exact messages (settling time, frequencies and
// symbol rates on their grids), the write-back of every page with two inserted types, and
// the level unit behind the RF level's caption.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "DialogTestSupport.h"
#include "MsgBoxRecorder.h"
#include "interfaces/Velface.h"
#include "platform/win/Locale.h"
#include "process/Ax/frmFreqList.h"

using namespace vel;
using namespace vel::process::ax;
using process::PC_DISPLAY;
using process::PC_MEASURE;
using process::PC_SAVE;
using setuptest::MsgBoxRecorder;

namespace {

// The QApplication is freqlist_qt_test.cpp's (one per test program).
using Dialog = setuptest::DialogUnderTest<frmFreqList>;

// Texts come out in index order, so comparing the result with a list checks the order of the
// entries as well as their wording.
QStringList Entries(QComboBox* c) {
  QStringList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

// Begins with a blank line because it is appended to the sentence that names the error, too low or
// too high. The upper bound is inclusive: 1000.0000009 passes, and one 0.1 Hz step more,
// 1000.0000010, is refused.
const std::string kFrequencyHelp =
    "\n\nPlease enter a value expressed in MHz between 3 and 1000.0000009, to a resolution of 0.1 Hz.";
// 1000 SPS is 0.001 MSymb/s, which is why accepted rates are shown with three decimals.
const std::string kSymbolRateHelp =
    "\n\nPlease enter a value expressed in MSymb/s, between 0.1 and 7, to a resolution of 1000 SPS.";

}  // namespace

// The texts are checked under a decimal comma, so OK must also read "6,900" and "213,0000000" back
// to the values they came from; a misread would raise a box or leave the setup dirty.
TEST(AxFreqList, NewSetupOpensWithItsDefaults) {
  AxSetupModel s;
  ScopedLocaleDecimal comma(",");
  Dialog d(s);
  frmFreqList& f = d.dlg;
  EXPECT_EQ(f.windowTitle(), "Setup");
  EXPECT_EQ(f.sstSetup->count(), 6);
  EXPECT_EQ(f.sstSetup->currentIndex(), 0);
  EXPECT_EQ(Entries(f.cmbZin),
            (QStringList{"Receiver", "Receiver (50 ohm)", "Receiver (75 ohm)", "Demod", "IF"}));
  EXPECT_EQ(Entries(f.cmbSawBw), (QStringList{"Off", "2 MHz", "6 MHz", "7 MHz", "8 MHz"}));
  EXPECT_EQ(Entries(f.cmbOrderofQam), (QStringList{"4", "16", "32", "64", "128", "256", "Auto"}));
  // The roll-off entries keep their decimal point even under the comma locale, unlike the numeric
  // fields and the list cells.
  EXPECT_EQ(Entries(f.cmbRolloffFactor), (QStringList{"0.12", "0.13", "0.15", "0.18", "0.20", "0.25", "0.30"}));
  EXPECT_EQ(f.cmbZin->currentText(), "Receiver (75 ohm)");
  EXPECT_EQ(f.cmbSawBw->currentText(), "8 MHz");
  EXPECT_EQ(f.cmbOrderofQam->currentText(), "64");
  EXPECT_EQ(f.cmbRolloffFactor->currentText(), "0.15");
  EXPECT_EQ(f.cmbLevelUnit->currentText(), "dBmV");
  EXPECT_EQ(f.cmbReference->currentText(), "Internal");
  EXPECT_EQ(f.cmbBerIntegration->currentText(), "10");
  EXPECT_EQ(f.txtDefaultSymbolRate->text(), "6,900");
  EXPECT_EQ(f.txtMaxSettlingTime->text(), "10");
  // These members stay null in this dialog, so code that handles them has to test the pointer
  // first.
  EXPECT_EQ(f.chkAutoShoulderSAW, nullptr);
  EXPECT_EQ(f.cmbEqualizer, nullptr);
  EXPECT_EQ(f.chkHiACP, nullptr);
  // One channel plus a trailing blank row, whose "-" marks a frequency not yet entered; typing
  // there makes a new channel.
  ASSERT_EQ(f.lstChannels->RowCount(), 2);
  EXPECT_EQ(f.lstChannels->Text(0, 0), "My Channel");
  EXPECT_EQ(f.lstChannels->Text(0, 1), "213,0000000");
  EXPECT_EQ(f.lstChannels->Text(0, 2), "6,900");
  EXPECT_EQ(f.lstChannels->Text(1, 1), "-");
  // Row 0 is the select-all row and the 30 result types follow, so a row's number is also its
  // position in the setup's order.
  ASSERT_EQ(f.lstParameters->RowCount(), 31);
  EXPECT_EQ(f.lstParameters->Text(0, 0), "Select/Deselect All");
  EXPECT_EQ(f.lstParameters->Text(15, 0), "RF Level (dBmV)");
  EXPECT_EQ(f.lstParameters->Text(30, 0), "Data Errors (%)");
  EXPECT_EQ(f.cmbXAxis[0]->currentIndex(), 2);
  EXPECT_EQ(f.cmbXAxis[1]->currentIndex(), 2);

  // OK without an edit changes nothing.
  MsgBoxRecorder boxes;
  f.cmdOK->click();
  EXPECT_EQ(f.Tag, "OK");
  // No box is expected; one that does appear is reported with its text.
  for (const auto& b : boxes.boxes) ADD_FAILURE() << b.text;
  EXPECT_FALSE(s.Dirty());
}

// Order 0 is the stored form of "Auto" and has to survive opening and OK unchanged.
TEST(AxFreqList, AnOrderLeftToTheReceiverShowsAuto) {
  AxSetupModel s;
  s.setOrderOfQam(0);
  // Clears the mark left by the setter, so a dirty setup after OK could only come from the dialog.
  s.SetDirty(false);
  {
    Dialog d(s);
    EXPECT_EQ(d.dlg.cmbOrderofQam->currentText(), "Auto");
    d.dlg.cmdOK->click();
    EXPECT_EQ(s.OrderOfQam(), 0);
    EXPECT_FALSE(s.Dirty());
  }
  // Values without an entry show the first one, which OK writes.
  s.setOrderOfQam(512);
  // The fallback is the first entry, not the nearest: 14 lies between 0.13 and 0.15 but ends as
  // 12, for 0.12. Pressing OK without an edit therefore changes such a setup.
  s.setRollOffFactor(14);
  s.setBerSamples(7);
  s.setSawBw(3);
  s.setZin(3);
  s.setLevelUnit("W");
  Dialog d(s);
  frmFreqList& f = d.dlg;
  f.cmdOK->click();
  EXPECT_EQ(s.OrderOfQam(), 4);
  EXPECT_EQ(s.RollOffFactor(), 12);
  EXPECT_EQ(s.BerSamples(), 1);
  EXPECT_EQ(s.SawBw(), 0);
  // The first entry, "Receiver", is stored as 2: the stored value is a code of its own, not the
  // index in the list.
  EXPECT_EQ(s.Zin(), 2);
  EXPECT_EQ(s.LevelUnit(), "dBpW");
}

TEST(AxFreqList, SettlingTimeAndDefaultSymbolRateAreChecked) {
  const std::string settling =
      "Maximum settling time is out of range\r\n\r\n Please enter a value between 1 and 300, expressed in seconds";
  // Only the first box is compared, and a refused case must also leave the settling time at its
  // default of 10.
  struct Case {
    const char* settling;
    const char* rate;
    std::string firstBox;  // "" for none
    bool accepted;
  };
  // Both limits of the settling time are accepted. An empty rate counts as too low, while a rate
  // off the 0.001 grid raises a box and is still accepted: 6.9006 becomes 6.901.
  const std::vector<Case> cases = {
      {"0", "6.900", settling, false},
      {"301", "6.900", settling, false},
      {"300", "6.900", "", true},
      {"1", "0.1", "", true},
      {"10", "7.001", "Symbol Rate too high." + kSymbolRateHelp, false},
      {"10", "", "Symbol Rate too low." + kSymbolRateHelp, false},
      {"10", "6.9006", "Symbol Rate rounded to 6.901 MSymb/s.", true},
  };
  for (const Case& c : cases) {
    AxSetupModel s;
    Dialog d(s);
    d.dlg.txtMaxSettlingTime->setText(c.settling);
    d.dlg.txtDefaultSymbolRate->setText(c.rate);
    MsgBoxRecorder boxes;
    d.dlg.cmdOK->click();
    EXPECT_EQ(d.dlg.Tag == "OK", c.accepted) << c.settling << " " << c.rate;
    if (c.firstBox.empty()) {
      EXPECT_TRUE(boxes.boxes.empty()) << c.settling << " " << c.rate;
    } else {
      ASSERT_FALSE(boxes.boxes.empty()) << c.settling << " " << c.rate;
      EXPECT_EQ(boxes.boxes[0].text, c.firstBox);
      EXPECT_EQ(boxes.boxes[0].caption, "Setup");
    }
    if (!c.accepted) {
      EXPECT_EQ(d.dlg.sstSetup->currentIndex(), 1);
      EXPECT_EQ(s.MaxSettlingTime(), 10) << "nothing written";
    }
  }
  // After an accepted rounding, the field and the setup must both hold the rounded rate, not the
  // typed one.
  AxSetupModel s;
  Dialog d(s);
  d.dlg.txtMaxSettlingTime->setText("300");
  d.dlg.txtDefaultSymbolRate->setText("6.9006");
  MsgBoxRecorder boxes;
  d.dlg.cmdOK->click();
  EXPECT_EQ(d.dlg.txtDefaultSymbolRate->text(), "6.901");
  EXPECT_EQ(s.DefaultSymbolRate(), 6.901);
  EXPECT_EQ(s.MaxSettlingTime(), 300);
}

TEST(AxFreqList, ChannelsAreCheckedAndPutOnTheirGrids) {
  // The boxes must match in full, text and number. A null frequencyAfter marks a case that OK
  // refuses.
  struct Case {
    const char* frequency;
    const char* rate;
    std::vector<std::string> boxes;
    const char* frequencyAfter;
    const char* rateAfter;
  };
  // Excess frequency digits are cut: 474.12345678 gives 474.1234567, where the nearest step would
  // end in 8. Symbol rates go to the nearest step, and the two halfway rows end on an even digit:
  // 6900.5 gives 6900 and 3123.5 gives 3124. Merely adding zeros, as for "213", raises no box, and
  // two errors in one row share a single box.
  const std::vector<Case> cases = {
      {"3.0", "0.1", {}, "3.0000000", "0.100"},
      {"1000.0000009", "7.0", {}, "1000.0000009", "7.000"},
      {"213", "6.9", {}, "213.0000000", "6.900"},
      {"2.9999999", "6.9", {"Frequency too low." + kFrequencyHelp}, nullptr, nullptr},
      {"1000.0000010", "6.9", {"Frequency too high." + kFrequencyHelp}, nullptr, nullptr},
      {"-", "6.9", {"Frequency too low." + kFrequencyHelp}, nullptr, nullptr},
      {"474", "7.001", {"Symbol Rate too high." + kSymbolRateHelp}, nullptr, nullptr},
      {"2", "9", {"Frequency too low." + kFrequencyHelp + "\n\nSymbol Rate too high." + kSymbolRateHelp}, nullptr,
       nullptr},
      {"474.12345678", "6.9", {"Frequency rounded to 474.1234567 MHz."}, "474.1234567", "6.900"},
      {"474", "6.9005", {"Symbol Rate rounded to 6.900 MSymb/s."}, "474.0000000", "6.900"},
      {"474", "3.1235", {"Symbol Rate rounded to 3.124 MSymb/s."}, "474.0000000", "3.124"},
  };
  for (const Case& c : cases) {
    AxSetupModel s;
    Dialog d(s);
    frmFreqList& f = d.dlg;
    // Row 0 is channel 1; column 1 holds the frequency and column 2 the symbol rate.
    f.lstChannels->SetText(0, 1, c.frequency);
    f.lstChannels->SetText(0, 2, c.rate);
    MsgBoxRecorder boxes;
    f.cmdOK->click();
    std::vector<std::string> texts;
    for (const auto& b : boxes.boxes) texts.push_back(b.text);
    EXPECT_EQ(texts, c.boxes) << c.frequency << " " << c.rate;
    if (c.frequencyAfter) {
      EXPECT_EQ(f.Tag, "OK") << c.frequency;
      EXPECT_EQ(f.lstChannels->Text(0, 1).toStdString(), c.frequencyAfter);
      EXPECT_EQ(f.lstChannels->Text(0, 2).toStdString(), c.rateAfter);
    } else {
      EXPECT_EQ(f.Tag, "") << c.frequency;
      EXPECT_EQ(f.sstSetup->currentIndex(), 2);
      EXPECT_TRUE(f.lstChannels->EditorOpen());
      // Both out of range: the frequency cell opens.
      EXPECT_EQ(f.lstChannels->EditorColumn(), std::string(c.boxes[0]).rfind("Freq", 0) == 0 ? 1 : 2);
      // A refused OK leaves the setup's own frequency as it was, although the cell holds the new
      // text.
      EXPECT_EQ(s.Frequency(1), 213.0);
    }
  }
}

TEST(AxFreqList, EveryPageIsWrittenBackOnOk) {
  AxSetupModel s;
  s.SetDirty(false);
  Dialog d(s);
  frmFreqList& f = d.dlg;
  f.cmbZin->setCurrentText("Demod");
  f.cmbSawBw->setCurrentText("6 MHz");
  f.cmbOrderofQam->setCurrentText("256");
  f.cmbRolloffFactor->setCurrentText("0.20");
  f.cmbReference->setCurrentIndex(1);
  f.cmbBerIntegration->setCurrentText("1000");
  f.txtDefaultSymbolRate->setText("5.057");
  f.txtMaxSettlingTime->setText("25");
  // Uncoupled here so that the save mark set below does not bring a display mark with it.
  f.chkCouple->setChecked(false);
  // The unit behind the RF level's caption follows the level unit.
  f.cmbLevelUnit->setCurrentText("dBm");
  EXPECT_EQ(f.lstParameters->Text(15, 0), "RF Level (dBm)");
  d.Front(f.lstParameters);
  // The editor calls take column then row, the reverse of Text(row, column).
  f.lstParameters->PositionCaptionEditor(0, 15);
  ASSERT_NE(d.Editor(f.lstParameters), nullptr);
  // The editor offers the caption without its unit, so the unit never becomes part of the stored
  // caption.
  EXPECT_EQ(d.Editor(f.lstParameters)->text(), "RF Level");
  d.Type(f.lstParameters, 0, 15, "Level");
  EXPECT_EQ(f.lstParameters->Text(15, 0), "Level (dBm)");
  // A new channel takes the default symbol rate typed on the application page.
  d.Type(f.lstChannels, 1, 1, "474");
  // Typing into the blank row made it a channel and added a new blank row below.
  ASSERT_EQ(f.lstChannels->RowCount(), 3);
  EXPECT_EQ(f.lstChannels->Text(1, 2), "5.057");
  // Two rows inserted among the results become types 31 and 32, in row order.
  f.lstParameters->SelectRow(14);
  f.cmdInsert_Click(0);
  // The first insertion has already moved the later rows down by one, so row 20 is counted with it
  // included.
  f.lstParameters->SelectRow(20);
  f.cmdInsert_Click(0);
  EXPECT_EQ(f.mintParamCount, 32);
  d.Type(f.lstParameters, 0, 14, "First");
  d.Type(f.lstParameters, 0, 20, "Second");
  f.lstParameters->SetMark(20, PC_SAVE, true);
  f.chkShow[1]->setChecked(true);
  f.cmbXAxis[0]->setCurrentIndex(1);

  MsgBoxRecorder boxes;
  f.cmdOK->click();
  EXPECT_EQ(f.Tag, "OK");
  for (const auto& b : boxes.boxes) ADD_FAILURE() << b.text;
  EXPECT_TRUE(s.Dirty());
  EXPECT_EQ(s.Zin(), 4);
  EXPECT_EQ(s.SawBw(), 6);
  EXPECT_EQ(s.OrderOfQam(), 256);
  EXPECT_EQ(s.RollOffFactor(), 20);
  EXPECT_EQ(s.ReferenceSource(), 1);
  EXPECT_EQ(s.BerSamples(), 1000);
  EXPECT_EQ(s.DefaultSymbolRate(), 5.057);
  EXPECT_EQ(s.MaxSettlingTime(), 25);
  EXPECT_FALSE(s.CoupleDisplayAndSave());
  EXPECT_EQ(s.LevelUnit(), "dBm");
  EXPECT_EQ(s.StoredCaption(MP_RFLEV), "Level");
  // Three rows are shown but two are stored: the trailing blank one is no channel.
  ASSERT_EQ(s.ListSize(), 2);
  EXPECT_EQ(s.Frequency(2), 474);
  EXPECT_EQ(s.SymbolRate(2), 5.057);
  ASSERT_EQ(s.Count(), 32);
  // The inserted type takes position 14 and pushes the old ones down: type 14 to 15, the RF level
  // from 15 to 16.
  EXPECT_EQ(s.Order(14), 31);
  EXPECT_EQ(s.Order(15), 14);
  EXPECT_EQ(s.Order(16), MP_RFLEV);
  EXPECT_EQ(s.Order(20), 32);
  EXPECT_EQ(s.Caption(31), "First");
  EXPECT_EQ(s.Caption(32), "Second");
  EXPECT_FALSE(s.Parameter(MP_SAVE, 31));
  EXPECT_TRUE(s.Parameter(MP_SAVE, 32));
  // Only the save mark was set on this row, yet the type is measured as well.
  EXPECT_TRUE(s.Parameter(MP_MEASURE, 32));
  EXPECT_FALSE(s.Parameter(MP_DISPLAY, 32)) << "coupling was off";
  EXPECT_TRUE(s.ShowNotesAfter());
  EXPECT_EQ(s.XAxis(XA_DISPLAY), XA_PARAMETER);
}
