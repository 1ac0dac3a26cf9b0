// The setup dialog of the J.83 QAM families, offscreen: family Ex's order of QAM bringing
// its roll-off and default symbol rate, a setup's own values shown after the order's,
// OK's checks with their messages and the write-back; family Dx's QAM list without that
// behaviour.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "DialogTestSupport.h"
#include "MsgBoxRecorder.h"
#include "platform/win/Locale.h"
#include "process/Dx/DxFamily.h"
#include "process/Dx/clsSetup.h"
#include "process/Ex/ExFamily.h"
#include "process/core/FreqSymbolRateCheck.h"
#include "process/qam/frmFreqList.h"

using namespace vel;
using namespace vel::process::qam;
using vel::process::ex::ExFamily;
using setuptest::MsgBoxRecorder;

namespace {

// The QApplication is freqlist_qt_test.cpp's (one per test program).
using Dialog = setuptest::DialogUnderTest<frmFreqList>;

// Gives the texts in the combo's own order, so comparing with a QStringList checks the sequence as
// well as the content.
QStringList Entries(QComboBox* c) {
  QStringList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

}  // namespace

// Switches the order of QAM back and forth with no OK in between, then confirms 256, so the
// write-back is checked against values that differ from the 64-QAM ones the dialog opened with.
TEST(QamFreqList, OrderOfQamBringsItsRollOffAndDefaultSymbolRate) {
  QamSetupModel s(ExFamily());
  s.setListSize(2);
  s.setFrequency(1, 213);
  s.setSymbolRate(1, 5.056941);
  s.setFrequency(2, 474);
  s.setSymbolRate(2, 6.1);
  // Set before the dialog is built, because the dialog formats its numbers while it fills its
  // fields. The roll-off entries keep their point all the same.
  ScopedLocaleDecimal comma(",");
  Dialog d(s);
  frmFreqList& f = d.dlg;
  EXPECT_EQ(Entries(f.cmbOrderofQam), (QStringList{"64", "256"}));
  EXPECT_EQ(Entries(f.cmbRolloffFactor), (QStringList{"0.12", "0.13", "0.15", "0.18"}));
  EXPECT_EQ(f.cmbOrderofQam->currentText(), "64");
  EXPECT_EQ(f.cmbRolloffFactor->currentText(), "0.18");
  EXPECT_EQ(f.txtDefaultSymbolRate->text(), "5,0569410");
  // The list counts rows from 0, so row 1 is channel 2; column 1 is its frequency and column 2 its
  // symbol rate.
  EXPECT_EQ(f.lstChannels->Text(1, 1), "474,0000000");
  EXPECT_EQ(f.lstChannels->Text(1, 2), "6,1000000");

  // Choosing another order replaces both dependent fields: 256 brings 0.12 and 5.360537, 64 brings
  // back 0.18 and 5.056941.
  f.cmbOrderofQam->setCurrentIndex(1);  // "256"
  EXPECT_EQ(f.cmbRolloffFactor->currentText(), "0.12");
  EXPECT_EQ(f.txtDefaultSymbolRate->text(), "5,3605370");
  EXPECT_EQ(f.lstChannels->Text(1, 2), "6,1000000") << "the channel rows keep their rates";
  f.cmbOrderofQam->setCurrentIndex(0);  // "64"
  EXPECT_EQ(f.cmbRolloffFactor->currentText(), "0.18");
  EXPECT_EQ(f.txtDefaultSymbolRate->text(), "5,0569410");

  f.cmbOrderofQam->setCurrentIndex(1);
  // Has to be in place before the click, so that a message box raised by OK is recorded.
  MsgBoxRecorder boxes;
  f.cmdOK->click();
  EXPECT_EQ(f.Tag, "OK");
  // No box is expected here; one that does appear fails the test with its own text.
  for (const auto& b : boxes.boxes) ADD_FAILURE() << b.text;
  EXPECT_EQ(s.OrderOfQam(), 256);
  // The setup holds the roll-off in hundredths, so the entry "0.12" comes back as 12. The rate
  // typed with a comma, "5,3605370", must be parsed back to 5.360537.
  EXPECT_EQ(s.RollOffFactor(), 12);
  EXPECT_EQ(s.DefaultSymbolRate(), 5.360537);
  EXPECT_EQ(s.SymbolRate(2), 6.1);
}

// The roll-off 15 and the rate 6.9 are deliberately not what 256 brings (12 and 5.360537). If the
// order's defaults were applied after the setup's own values, the dialog would show 0.12 and
// 5.3605370 instead.
TEST(QamFreqList, ASetupShowsItsOwnValuesAfterTheOrdersDefaults) {
  QamSetupModel s(ExFamily());
  s.setOrderOfQam(256);
  s.setRollOffFactor(15);
  s.setDefaultSymbolRate(6.9);
  s.setLevelUnit("W");
  s.setEqualizerState(2);
  s.SetDirty(false);
  {
    Dialog d(s);
    EXPECT_EQ(d.dlg.cmbOrderofQam->currentText(), "256");
    EXPECT_EQ(d.dlg.cmbRolloffFactor->currentText(), "0.15");
    EXPECT_EQ(d.dlg.txtDefaultSymbolRate->text(), "6.9000000");
    EXPECT_EQ(d.dlg.cmbLevelUnit->currentText(), "dBpW");
    EXPECT_EQ(d.dlg.cmbEqualizer->currentText(), "Freeze");
  }
  QamSetupModel odd(ExFamily());
  // 16 is not among this family's orders (64 and 256), so the combo shows its first entry.
  odd.setOrderOfQam(16);
  Dialog o(odd);
  EXPECT_EQ(o.dlg.cmbOrderofQam->currentText(), "64");
}

TEST(QamFreqList, OkRefusesOutOfRangeValuesWithTheirMessages) {
  struct Case {
    const char* settling;
    const char* rate;
    // Only the first box is compared with this text; an empty string demands that no box appears.
    std::string firstBox;  // "" for none
    bool accepted;
  };
  const std::string settling =
      "Maximum settling time is out of range\r\n\r\n Please enter a value between 1 and 300, expressed in seconds";
  const std::string high =
      "Symbol Rate too high.\n\nPlease enter a value expressed in MSymb/s, between 0.1 and 6.999, to a resolution "
      "of 0.1 SPS.";
  // The limits are tried from both sides: 300 s passes and 301 fails, 6.999 passes and 7 fails.
  // The last rate has eight decimals, and 5.36053706 becomes 5.3605371 at seven; that box is a
  // notice and does not stop OK.
  const std::vector<Case> cases = {
      {"0", "5.0569410", settling, false},     {"", "5.0569410", settling, false},
      {"0.4", "5.0569410", settling, false},  // below 1 s every lock wait would expire at once
      {"301", "5.0569410", settling, false},   {"300", "5.0569410", "", true},
      {"10", "7", high, false},                {"10", "6.999", "", true},
      {"10", "5.36053706", "Symbol Rate rounded to 5.3605371 MSymb/s.", true},
  };
  for (const Case& c : cases) {
    // A fresh setup and dialog for each case, so no tag, tab or value carries over from the case
    // before.
    QamSetupModel s(ExFamily());
    Dialog d(s);
    d.dlg.txtMaxSettlingTime->setText(c.settling);
    d.dlg.txtDefaultSymbolRate->setText(c.rate);
    MsgBoxRecorder boxes;
    d.dlg.cmdOK->click();
    EXPECT_EQ(d.dlg.Tag == "OK", c.accepted) << c.settling << " " << c.rate;
    if (c.firstBox.empty()) {
      EXPECT_TRUE(boxes.boxes.empty()) << c.settling << " " << c.rate;
    } else {
      // Ends the test here if no box came, since the next lines index the first one.
      ASSERT_FALSE(boxes.boxes.empty()) << c.settling << " " << c.rate;
      EXPECT_EQ(boxes.boxes[0].text, c.firstBox);
      EXPECT_EQ(boxes.boxes[0].caption, "Setup");
    }
    if (!c.accepted) {
      // A refused OK must leave the tab with index 1, the second, in front.
      EXPECT_EQ(d.dlg.sstSetup->currentIndex(), 1);
    }
  }
  // The rounded rate is shown and stored.
  QamSetupModel s(ExFamily());
  Dialog d(s);
  d.dlg.txtDefaultSymbolRate->setText("5.36053706");
  MsgBoxRecorder boxes;
  d.dlg.cmdOK->click();
  EXPECT_EQ(d.dlg.txtDefaultSymbolRate->text(), "5.3605371");
  EXPECT_EQ(s.DefaultSymbolRate(), 5.3605371);
}

// Here a change of order touches neither the roll-off nor the rate: after choosing 256 they still
// read 0.15 and 6.9.
TEST(QamFreqList, DxListsTheSixOrdersAndKeepsItsRollOff) {
  QamSetupModel s(process::dx::DxFamily());
  {
    Dialog d(s);
    EXPECT_EQ(Entries(d.dlg.cmbOrderofQam), (QStringList{"4", "16", "32", "64", "128", "256"}));
    EXPECT_EQ(d.dlg.cmbRolloffFactor->currentText(), "0.15");
    EXPECT_EQ(d.dlg.txtDefaultSymbolRate->text(), "6.9000000");
    d.dlg.cmbOrderofQam->setCurrentText("256");
    EXPECT_EQ(d.dlg.cmbRolloffFactor->currentText(), "0.15");
    EXPECT_EQ(d.dlg.txtDefaultSymbolRate->text(), "6.9000000");
    EXPECT_EQ(d.dlg.lstParameters->Text(22, 0), "Packet Err Ratio");
  }
  s.setOrderOfQam(128);
  {
    Dialog d(s);
    EXPECT_EQ(d.dlg.cmbOrderofQam->currentText(), "128");
  }
  // 512 is not in the list, so the first entry, 4, is shown. OK writes back what is shown, so
  // confirming an untouched dialog replaces the unlisted order.
  s.setOrderOfQam(512);
  Dialog d(s);
  EXPECT_EQ(d.dlg.cmbOrderofQam->currentText(), "4");
  d.dlg.cmdOK->click();
  EXPECT_EQ(s.OrderOfQam(), 4);
}

// ISetup.Edit of a plug-in's setup shows this dialog: Cancel edits nothing, OK writes back
// and resets the results.
TEST(QamFreqList, EditOfThePluginsSetupShowsTheDialogAndReportsTheResult) {
  process::dx::clsSetup s;
  s.ResetMeasurement();
  // The answer is arranged before Edit is called, because Edit returns only once the dialog has
  // been answered.
  setuptest::AnswerNextDialog<frmFreqList>(false);
  EXPECT_FALSE(s.Edit());
  EXPECT_FALSE(s.Dirty());
  setuptest::AnswerNextDialog<frmFreqList>(true, [](frmFreqList& d) { d.cmbOrderofQam->setCurrentText("256"); });
  EXPECT_TRUE(s.Edit());
  EXPECT_EQ(s.OrderOfQam(), 256);
  EXPECT_TRUE(s.Dirty());
  EXPECT_EQ(s.Result(rfValue, MP_STATUS, 1), "Un-measured") << "the results are reset";
}

// The channels' limits: 42 to 1000.0000009 MHz, kept as typed to seven decimals, cut down
// to the 0.1 Hz grid beyond; 0.1 to 6.999 MSymb/s.
TEST(QamFreqList, ChannelLimitsKeepSevenDecimalsAsTyped) {
  struct Case {
    double f, s;
    int16_t result;
    double wantF;
    size_t boxes;
  } cases[] = {
      {42.3, 5.056941, process::FC_VALID, 42.3, 0},
      {42.0, 0.1, process::FC_VALID, 42.0, 0},
      {1000.0000009, 6.999, process::FC_VALID, 1000.0000009, 0},
      {474.00000005, 5.056941, process::FC_VALID, 474.0, 1},
      {41.9999999, 5.056941, process::FC_FREQUENCY_RANGE, 41.9999999, 1},
      {474.0, 7.0, process::FC_SYMBOLRATE_RANGE, 474.0, 1},
  };
  // A frequency beyond seven decimals is cut and still valid, but announced by one box:
  // 474.00000005 becomes 474.0. A value out of range, such as 41.9999999, also gives one box but
  // is handed back unchanged.
  for (const Case& c : cases) {
    MsgBoxRecorder boxes;
    // Working copies, because the check writes through its pointers and the case row is const.
    double f = c.f, s = c.s;
    EXPECT_EQ(process::ValidateFreqAndSymbolRate(QamFreqLimits(), &f, &s), c.result) << c.f;
    EXPECT_EQ(f, c.wantF) << c.f;
    EXPECT_EQ(boxes.boxes.size(), c.boxes) << c.f;
  }
}
