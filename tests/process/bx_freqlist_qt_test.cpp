// The Bx setup dialog frmFreqList, offscreen: filled from a setup it shows the DVB-T
// settings and the priorities; OK writes the edits back, Cancel nothing; the settling-time
// and frequency checks with their messages; the priority column's choice editor, the entry
// row, insert, delete and moves, the select-all marks, the heading sort and the Tab wrap.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "DialogTestSupport.h"
#include "MsgBoxRecorder.h"
#include "SetupTestSupport.h"
#include "interfaces/Velface.h"
#include "platform/win/Locale.h"
#include "process/Bx/BxSetupFile.h"
#include "process/Bx/clsSetup.h"
#include "process/Bx/frmFreqList.h"
#include "process/core/qt/SetupListHeadings.h"

using namespace vel;
using namespace vel::process::bx;
using process::PC_DISPLAY;
using process::PC_MEASURE;
using process::PC_SAVE;
using setuptest::MsgBoxRecorder;

namespace {

// The QApplication is freqlist_qt_test.cpp's (one per test program).

QString Q(const char* s) { return QString::fromUtf8(s); }

// The tests call this before and after a dialog action and compare the two strings, so one
// assertion covers the settings that the Bx file layout describes instead of a check per getter.
std::string Describe(const BxSetupModel& m) { return setuptest::Describe(m, BxFileLayout()); }

using Dialog = setuptest::DialogUnderTest<frmFreqList>;

// Three channels 474, 177.5 and 858 MHz named a, b, c; priorities High, Low, High.
void ThreeChannels(BxSetupModel& s) {
  // The list gets its size first so that rows 1 to 3 exist when the setters below address them.
  s.setListSize(3);
  const double freqs[] = {474, 177.5, 858};
  const char* names[] = {"a", "b", "c"};
  for (int32_t i = 1; i <= 3; ++i) {
    // Setup rows count from 1 and the arrays from 0, so row 2 takes freqs[1], 177.5 MHz, and the
    // name "b".
    s.setFrequency(i, freqs[i - 1]);
    s.setUserField(i, names[i - 1]);
    // Priority is stored as a number: 1 is shown as "High" and 0 as "Low", so row 2 alone is Low
    // here.
    s.setPriority(i, i == 2 ? 0 : 1);
  }
  // Clearing the flag after filling makes a later Dirty() report what the dialog did, not what
  // this helper did.
  s.SetDirty(false);
}

}  // namespace

// The dialog takes its values while it is being constructed, so each setter has to run before
// Dialog d(s). Most values are chosen to be told apart from the first entry of their list, since
// that entry is also what an unmatched value falls back to.
TEST(BxFreqList, FilledFromASetupShowsItsValues) {
  BxSetupModel s;
  ThreeChannels(s);
  s.setZin(128);
  s.setSawBw(7);
  s.setChanBw(6);
  s.setLevelUnit("dBµV");
  s.setReferenceSource(1);
  s.setBerSamples(1000);
  s.setSystOpt(2);
  s.setDefaultPriority(0);
  s.setAutoShoulderSAW(0);
  s.setMaxSettlingTime(25);
  s.setCoupleDisplayAndSave(false);
  Dialog d(s);
  frmFreqList& f = d.dlg;

  EXPECT_EQ(f.windowTitle(), "Setup");
  // Later tests rely on the page order: index 1 is the page with the settling time and index 2 the
  // one with the channel list.
  ASSERT_EQ(f.sstSetup->count(), 6);
  EXPECT_EQ(f.sstSetup->tabText(1), "&Application");
  EXPECT_EQ(f.cmbZin->currentText(), "IF");
  // The high adjacent channel option goes with the input. With Zin 128, shown as "IF", the box is
  // disabled, just as SetConfiguration sends no such command on the IF route.
  EXPECT_FALSE(f.chkHiACP->isEnabled());
  ASSERT_EQ(f.cmbSawBw->count(), 4) << "no 2 MHz filter";
  EXPECT_EQ(f.cmbSawBw->currentText(), "7 MHz");
  EXPECT_EQ(f.cmbChanBw->currentText(), "6 MHz");
  EXPECT_EQ(f.cmbLevelUnit->currentText(), "dBµV");
  EXPECT_EQ(f.cmbReference->currentText(), "External");
  EXPECT_EQ(f.cmbBerIntegration->currentText(), "1000");
  EXPECT_EQ(f.cmbSystOpt->currentText(), "Stationary Slow/High Noise");
  EXPECT_EQ(f.cmbDefaultPriority->currentText(), "Low");
  EXPECT_FALSE(f.chkAutoShoulderSAW->isChecked());
  EXPECT_EQ(f.txtMaxSettlingTime->text(), "25");
  EXPECT_FALSE(f.chkCouple->isChecked());
  // These controls are members of the dialog class but are not created for this family, so their
  // pointers stay null and code touching them must check first.
  EXPECT_EQ(f.txtDefaultSymbolRate, nullptr);
  EXPECT_EQ(f.cmbEqualizer, nullptr);

  // Three channels give four rows, because the list ends in an entry row that shows "-" in each
  // column until something is typed there.
  ASSERT_EQ(f.lstChannels->RowCount(), 4);
  EXPECT_EQ(f.lstChannels->Text(0, 0), "a");
  // Seven decimals of a MHz value are steps of 0.1 Hz, the resolution to which frequencies are
  // checked on OK.
  EXPECT_EQ(f.lstChannels->Text(1, 1), "177.5000000");
  EXPECT_EQ(f.lstChannels->Text(0, 2), "High");
  EXPECT_EQ(f.lstChannels->Text(1, 2), "Low");
  for (int c = 0; c < 3; ++c) EXPECT_EQ(f.lstChannels->Text(3, c), "-");

  // Row 0 is the select-all row, so the 59 parameters sit in rows 1 to 59 and, in a new setup, a
  // row number equals its parameter type.
  ASSERT_EQ(f.lstParameters->RowCount(), 60);
  EXPECT_EQ(f.lstParameters->Text(0, 0), "Select/Deselect All");
  EXPECT_EQ(f.lstParameters->Text(4, 0), "Channel Bandwidth (MHz)");
  EXPECT_EQ(f.lstParameters->Text(14, 0), "Priority");
  // The unit in brackets is added for display and follows the level unit; the caption kept in the
  // setup has no unit.
  EXPECT_EQ(f.lstParameters->Text(17, 0), "RF Level (dBµV)");
  EXPECT_EQ(f.lstParameters->RowData(59), 59);

  // Values without an entry select the first one; a SAW filter of 2 MHz shows "Off".
  BxSetupModel odd;
  // None of these four values has an entry in its combo box: the SAW list has no 2 MHz, the
  // channel bandwidth list no 5 MHz, and 9 and 2 lie outside the other two.
  odd.setSawBw(2);
  odd.setChanBw(5);
  odd.setSystOpt(9);
  odd.setDefaultPriority(2);
  Dialog o(odd);
  EXPECT_EQ(o.dlg.cmbSawBw->currentText(), "Off");
  EXPECT_EQ(o.dlg.cmbChanBw->currentText(), "6 MHz");
  EXPECT_EQ(o.dlg.cmbSystOpt->currentText(), "Mobile");
  EXPECT_EQ(o.dlg.cmbDefaultPriority->currentText(), "High");
  // OK writes back what the boxes show, so a value without an entry is replaced even if the user
  // touched nothing: the SAW filter goes from 2 to 0 and the bandwidth from 5 to 6.
  o.dlg.cmdOK->click();
  EXPECT_EQ(odd.SawBw(), 0);
  EXPECT_EQ(odd.ChanBw(), 6);
}

TEST(BxFreqList, OkWithoutEditsChangesNothingAndCancelWritesNothing) {
  {
    BxSetupModel s;
    ThreeChannels(s);
    const std::string before = Describe(s);
    MsgBoxRecorder boxes;
    Dialog d(s);
    d.dlg.cmdOK->click();
    EXPECT_EQ(d.dlg.Tag, "OK");
    EXPECT_TRUE(boxes.boxes.empty());
    // Writing back equal values must not mark the setup as changed, or merely looking at the
    // dialog would make it dirty.
    EXPECT_FALSE(s.Dirty());
    EXPECT_EQ(Describe(s), before);
  }
  {
    BxSetupModel s;
    const std::string before = Describe(s);
    Dialog d(s);
    // The edits reach combo boxes, a cell and the number of rows, so a control that wrote to the
    // setup at once, without waiting for OK, would show up in the comparison after Cancel.
    d.dlg.cmbChanBw->setCurrentIndex(0);
    d.dlg.cmbSystOpt->setCurrentIndex(3);
    d.dlg.cmbDefaultPriority->setCurrentIndex(1);
    d.dlg.lstChannels->SetText(0, 2, "Low");
    // The argument picks the list the button belongs to: 10 is the channel list and 0 the
    // parameter list.
    d.dlg.cmdInsert_Click(10);
    d.dlg.cmdCancel->click();
    EXPECT_EQ(d.dlg.Tag, "Cancel");
    EXPECT_EQ(Describe(s), before);
    EXPECT_FALSE(s.Dirty());
  }
}

// A new setup has one channel, named "My Channel" with priority High. The edits below change
// settings on several pages, add a second channel and then press OK once, so the write-back is
// checked as a whole.
TEST(BxFreqList, EditsAreWrittenBackOnOk) {
  BxSetupModel s;
  Dialog d(s);
  frmFreqList& f = d.dlg;
  f.cmbZin->setCurrentIndex(f.cmbZin->findText("Receiver"));
  // "Receiver" is Zin 2, an input on the RF route, so the adjacent channel box becomes available
  // and can be ticked.
  EXPECT_TRUE(f.chkHiACP->isEnabled());
  f.chkHiACP->setChecked(true);
  f.cmbSawBw->setCurrentText("Off");
  f.cmbChanBw->setCurrentText("7 MHz");
  f.cmbReference->setCurrentIndex(1);
  f.cmbBerIntegration->setCurrentText("100");
  f.cmbSystOpt->setCurrentIndex(0);
  f.cmbDefaultPriority->setCurrentText("Low");
  f.txtMaxSettlingTime->setText("300");
  f.chkAutoShoulderSAW->setChecked(false);
  f.cmbLevelUnit->setCurrentText("dBmV");
  // The heading changes as soon as the unit is chosen, before OK.
  EXPECT_EQ(f.lstParameters->Text(17, 0), "RF Level (dBmV)");
  // A channel typed into the entry row takes the default priority, now Low.
  d.Type(f.lstChannels, 1, 1, "177.5");
  // Typing a frequency turned the entry row into channel 2 and put a new entry row below it, so
  // two rows became three.
  ASSERT_EQ(f.lstChannels->RowCount(), 3);
  EXPECT_EQ(f.lstChannels->Text(1, 0), "-");
  EXPECT_EQ(f.lstChannels->Text(1, 2), "Low");
  EXPECT_EQ(f.lstChannels->Text(2, 1), "-");
  // A user field typed into the entry row adds no channel.
  d.Type(f.lstChannels, 0, 2, "nothing");
  EXPECT_EQ(f.lstChannels->RowCount(), 3);
  f.lstChannels->SetText(2, 0, "-");
  // The first channel's priority chosen with the mouse.
  d.Front(f.lstChannels);
  // The arguments are column first, then row: column 2 is the priority, row 0 the first channel.
  f.lstChannels->PositionCaptionEditor(2, 0);
  QComboBox* combo = d.Choice(f.lstChannels);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->currentText(), "High");
  combo->setCurrentIndex(1);
  // Qt emits activated when a user picks an entry, not when setCurrentIndex is called from code,
  // so the test emits it itself to stand in for the mouse.
  emit combo->activated(1);
  // Running the pending events lets the editor finish closing before its state is read.
  QApplication::processEvents();
  EXPECT_FALSE(f.lstChannels->EditorOpen());
  EXPECT_EQ(f.lstChannels->Text(0, 2), "Low");

  MsgBoxRecorder boxes;
  f.cmdOK->click();
  EXPECT_EQ(f.Tag, "OK");
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(s.Dirty());
  EXPECT_EQ(s.Zin(), 2);
  EXPECT_EQ(s.HiACP(), 1);
  EXPECT_EQ(s.SawBw(), 0);
  EXPECT_EQ(s.ChanBw(), 7);
  EXPECT_EQ(s.ReferenceSource(), 1);
  EXPECT_EQ(s.BerSamples(), 100);
  EXPECT_EQ(s.SystOpt(), 0);
  EXPECT_EQ(s.DefaultPriority(), 0);
  EXPECT_EQ(s.MaxSettlingTime(), 300);
  EXPECT_EQ(s.AutoShoulderSAW(), 0);
  EXPECT_EQ(s.LevelUnit(), "dBmV");
  EXPECT_EQ(s.StoredCaption(MP_RFLEV), "RF Level");
  // The grid has three rows, but the entry row is not a channel, so two are stored. Grid row 1
  // becomes setup row 2.
  ASSERT_EQ(s.ListSize(), 2);
  EXPECT_EQ(s.Priority(1), 0);
  EXPECT_EQ(s.UserField(1), "My Channel");
  EXPECT_EQ(s.Frequency(2), 177.5);
  EXPECT_EQ(s.Priority(2), 0);
  // A user field left untouched keeps its "-" as real text in the setup.
  EXPECT_EQ(s.UserField(2), "-");
}

TEST(BxFreqList, SettlingTimeIsChecked) {
  const std::string message =
      "Maximum settling time is out of range\r\n\r\n Please enter a value between 1 and 300, expressed in seconds";
  // 0 and 301 lie just outside the range of 1 to 300, and an empty field is refused with the same
  // message.
  for (const char* text : {"0", "301", ""}) {
    BxSetupModel s;
    const std::string before = Describe(s);
    Dialog d(s);
    d.dlg.txtMaxSettlingTime->setText(Q(text));
    MsgBoxRecorder boxes;
    d.dlg.cmdOK->click();
    // Tag stays empty when OK is refused, which sets this state apart from both "OK" and "Cancel".
    EXPECT_EQ(d.dlg.Tag, "") << text;
    ASSERT_EQ(boxes.boxes.size(), 1u) << text;
    EXPECT_EQ(boxes.boxes[0].text, message);
    EXPECT_EQ(boxes.boxes[0].caption, "Setup");
    // The page holding the wrong value is brought to the front.
    EXPECT_EQ(d.dlg.sstSetup->currentIndex(), 1);
    EXPECT_EQ(Describe(s), before);
  }
  // Both limits belong to the range.
  for (const char* text : {"1", "300"}) {
    BxSetupModel s;
    Dialog d(s);
    d.dlg.txtMaxSettlingTime->setText(Q(text));
    d.dlg.cmdOK->click();
    EXPECT_EQ(d.dlg.Tag, "OK") << text;
    EXPECT_EQ(s.MaxSettlingTime(), std::stoi(text));
  }
  // The field takes digits only.
  BxSetupModel s;
  Dialog d(s);
  d.dlg.sstSetup->setCurrentIndex(1);
  d.dlg.txtMaxSettlingTime->setFocus();
  // The field is emptied first, otherwise the typed digits would mix with the value already there.
  d.dlg.txtMaxSettlingTime->clear();
  // The point and the minus sign are dropped as they are typed while the digits around them stay,
  // so "1.5-0" ends up as 150.
  QTest::keyClicks(d.dlg.txtMaxSettlingTime, "1.5-0");
  EXPECT_EQ(d.dlg.txtMaxSettlingTime->text(), "150");
}

TEST(BxFreqList, FrequenciesAreCheckedOnOk) {
  const std::string range =
      "\n\nPlease enter a value expressed in MHz between 3 and 1000.0000009, to a resolution of 0.1 Hz.";
  // One row of the table: the text in the cell, the message boxes expected on OK, whether OK goes
  // through, and the stored frequency, which is read just for the rows that pass.
  struct Case {
    const char* text;
    std::vector<std::string> boxes;
    bool ok;
    double stored;
  };
  // The limits are tried from both sides: 2.9999 fails and 3 passes, 1000.000001 fails and
  // 1000.0000009 passes. 474.00000005 lies halfway between two steps of 0.0000001 MHz and is
  // rounded to 474 with a notice, but it does not stop OK.
  const Case cases[] = {
      {"2.9999", {"Frequency too low." + range}, false, 0},
      {"1000.000001", {"Frequency too high." + range}, false, 0},
      {"1000.0000009", {}, true, 1000.0000009},
      {"474.00000005", {"Frequency rounded to 474.0000000 MHz."}, true, 474.0},
      {"474.1", {}, true, 474.1},
      {"3", {}, true, 3},
  };
  for (const Case& c : cases) {
    BxSetupModel s;
    const std::string before = Describe(s);
    Dialog d(s);
    d.dlg.lstChannels->SetText(0, 1, Q(c.text));  // as pasted
    MsgBoxRecorder boxes;
    d.dlg.cmdOK->click();
    ASSERT_EQ(boxes.boxes.size(), c.boxes.size()) << c.text;
    for (size_t i = 0; i < c.boxes.size(); ++i) {
      EXPECT_EQ(boxes.boxes[i].text, c.boxes[i]) << c.text;
      EXPECT_EQ(boxes.boxes[i].caption, "Setup");
      // The icon tells the two outcomes apart: information for a value that was rounded and
      // accepted, an exclamation mark for one that was refused.
      EXPECT_EQ(boxes.boxes[i].buttons, c.ok ? vbInformation : (vbExclamation | vbOKOnly)) << c.text;
    }
    EXPECT_EQ(d.dlg.Tag, c.ok ? "OK" : "") << c.text;
    if (c.ok) {
      EXPECT_EQ(s.Frequency(1), c.stored) << c.text;
    } else {
      EXPECT_EQ(Describe(s), before) << c.text;
      // After a refusal the user is taken to the fault: the channel page comes to the front and
      // the editor opens on the frequency column of the wrong row.
      EXPECT_EQ(d.dlg.sstSetup->currentIndex(), 2);
      EXPECT_TRUE(d.dlg.lstChannels->EditorOpen());
      EXPECT_EQ(d.dlg.lstChannels->EditorColumn(), 1);
      EXPECT_EQ(d.dlg.lstChannels->EditorRow(), 0);
    }
  }
  // An inserted channel never filled in reads as 0 MHz and is refused; its cell opens.
  BxSetupModel s;
  ThreeChannels(s);
  Dialog d(s);
  // Insert puts the new row above the selected one, so it takes index 2 and the 858 MHz channel
  // moves to index 3. That index is the one whose cell must open below.
  d.dlg.lstChannels->SelectRow(2);
  d.dlg.cmdInsert_Click(10);
  EXPECT_EQ(d.dlg.lstChannels->Text(2, 2), "High") << "the default priority";
  MsgBoxRecorder boxes;
  d.dlg.cmdOK->click();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Frequency too low." + range);
  EXPECT_EQ(d.dlg.lstChannels->EditorRow(), 2);

  // The rounded value is written back with the user's decimal character.
  ScopedLocaleDecimal comma(",");
  BxSetupModel c;
  Dialog dc(c);
  dc.dlg.lstChannels->SetText(0, 1, Q("474,00000005"));
  MsgBoxRecorder commaBoxes;
  dc.dlg.cmdOK->click();
  ASSERT_EQ(commaBoxes.boxes.size(), 1u);
  EXPECT_EQ(commaBoxes.boxes[0].text, "Frequency rounded to 474,0000000 MHz.");
  // The comma text is read as 474 and not cut off or refused, so parsing and the message use the
  // same decimal character.
  EXPECT_EQ(c.Frequency(1), 474.0);
}

TEST(BxFreqList, ThePriorityChoiceAndTheTabWrap) {
  BxSetupModel s;
  ThreeChannels(s);
  Dialog d(s);
  frmFreqList& f = d.dlg;
  d.Front(f.lstChannels);
  // Down then Escape leaves the cell as it was.
  f.lstChannels->PositionCaptionEditor(2, 1);
  QComboBox* combo = d.Choice(f.lstChannels);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->currentText(), "Low");
  // High comes before Low in the list, so Up moves the choice to High. The cell must still read
  // Low after Escape, which shows that the moved choice was dropped.
  QTest::keyClick(combo, Qt::Key_Up);
  QTest::keyClick(combo, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_FALSE(f.lstChannels->EditorOpen());
  EXPECT_EQ(f.lstChannels->Text(1, 2), "Low");
  // The entry row's priority opens with nothing chosen and changes nothing.
  f.lstChannels->PositionCaptionEditor(2, 3);
  combo = d.Choice(f.lstChannels);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->currentIndex(), -1);
  // Committing with no entry chosen must leave the "-" in place and must not turn the entry row
  // into a channel.
  f.lstChannels->CommitEditor();
  EXPECT_EQ(f.lstChannels->Text(3, 2), "-");
  EXPECT_EQ(f.lstChannels->RowCount(), 4);

  // Tab from the priority of the entry row wraps to the user field of row 0.
  f.lstChannels->PositionCaptionEditor(2, 3);
  // With three channels in rows 0 to 2, row 3 is the entry row and its priority is the last cell
  // of the grid.
  QTest::keyClick(d.Choice(f.lstChannels), Qt::Key_Tab);
  QApplication::processEvents();
  EXPECT_EQ(f.lstChannels->EditorColumn(), 0);
  EXPECT_EQ(f.lstChannels->EditorRow(), 0);
  // Shift+Tab from the user field of row 0 goes to the priority of the entry row.
  QTest::keyClick(d.Editor(f.lstChannels), Qt::Key_Backtab);
  QApplication::processEvents();
  EXPECT_EQ(f.lstChannels->EditorColumn(), 2);
  EXPECT_EQ(f.lstChannels->EditorRow(), 3);
  // Tab from a priority goes on to the next row's user field.
  f.lstChannels->PositionCaptionEditor(2, 0);
  QTest::keyClick(d.Choice(f.lstChannels), Qt::Key_Tab);
  QApplication::processEvents();
  EXPECT_EQ(f.lstChannels->EditorColumn(), 0);
  EXPECT_EQ(f.lstChannels->EditorRow(), 1);
  QTest::keyClick(d.Editor(f.lstChannels), Qt::Key_Escape);
  EXPECT_FALSE(f.lstChannels->EditorOpen());
}

TEST(BxFreqList, ChannelListOperationsAndTheHeadingSort) {
  BxSetupModel s;
  ThreeChannels(s);
  Dialog d(s);
  frmFreqList& f = d.dlg;
  d.Front(f.lstChannels);
  f.lstChannels->SelectRow(0);
  // Frequency: ascending, then descending, then ascending again.
  f.lblParameters_Click(11);
  // Sorted by frequency the channels are b, a, c (177.5, 474, 858 MHz). Channel a was selected in
  // row 0 and now stands in row 1, and the selection has to move with it.
  EXPECT_EQ(f.lstChannels->Text(0, 1), "177.5000000");
  EXPECT_EQ(f.lstChannels->Text(2, 1), "858.0000000");
  EXPECT_EQ(f.lstChannels->Text(0, 2), "Low") << "each row keeps its priority";
  EXPECT_EQ(f.lstChannels->SelectedRow(), 1) << "channel a stays selected";
  EXPECT_EQ(f.picHeadingsChannels->Marks(), (process::SortMarks{"", "up", ""}));
  // Another click on the heading already sorted by reverses the direction.
  f.lblParameters_Click(11);
  EXPECT_EQ(f.lstChannels->Text(0, 1), "858.0000000");
  EXPECT_EQ(f.picHeadingsChannels->Marks(), (process::SortMarks{"", "down", ""}));
  f.lblParameters_Click(11);
  EXPECT_EQ(f.lstChannels->Text(0, 1), "177.5000000");
  // Priority as text: "High" before "Low", ties broken by user field then frequency.
  f.lblParameters_Click(12);
  // Channels a and c are both High, so the user field decides between them, and b, the one Low
  // channel, comes last.
  EXPECT_EQ(f.lstChannels->Text(0, 0), "a");
  EXPECT_EQ(f.lstChannels->Text(1, 0), "c");
  EXPECT_EQ(f.lstChannels->Text(2, 0), "b");
  EXPECT_EQ(f.picHeadingsChannels->Marks(), (process::SortMarks{"", "", "up"}));

  // Insert puts "-", "-" and the default priority text above the selected row.
  f.cmbDefaultPriority->setCurrentText("Low");
  // Row 1 is channel c after the sort, so the inserted row takes index 1 and c moves to index 2.
  f.lstChannels->SelectRow(1);
  f.cmdInsert_Click(10);
  EXPECT_EQ(f.lstChannels->Text(1, 0), "-");
  EXPECT_EQ(f.lstChannels->Text(1, 1), "-");
  EXPECT_EQ(f.lstChannels->Text(1, 2), "Low");
  EXPECT_EQ(f.lstChannels->Text(2, 0), "c");
  // Move and delete; the entry row takes no button.
  f.cmdMoveDown_Click(10);
  // The inserted row changed places with c, and the selection went along to row 2, which is why
  // the delete further down removes the inserted row and not a channel.
  EXPECT_EQ(f.lstChannels->Text(1, 0), "c");
  EXPECT_EQ(f.lstChannels->SelectedRow(), 2);
  // Rows moved by hand are no longer in sorted order, so no heading keeps its mark.
  EXPECT_EQ(f.picHeadingsChannels->Marks(), process::SortMarks{});
  f.cmdDelete_Click(10);
  EXPECT_EQ(f.lstChannels->RowCount(), 4);
  f.lstChannels->SelectRow(3);
  // In the button arrays index 1 belongs to the channel list and index 0 to the parameter list.
  EXPECT_FALSE(f.cmdMoveUp[1]->isEnabled() || f.cmdMoveDown[1]->isEnabled() || f.cmdInsert[1]->isEnabled() ||
               f.cmdDelete[1]->isEnabled());
  f.lstChannels->SelectRow(2);
  EXPECT_FALSE(f.cmdMoveDown[1]->isEnabled()) << "the last channel";
  EXPECT_TRUE(f.cmdMoveUp[1]->isEnabled());
  f.cmdOK->click();
  // The setup takes over the order of the grid: a, c, b. Channel b is therefore row 3, with
  // priority 0.
  ASSERT_EQ(s.ListSize(), 3);
  EXPECT_EQ(s.UserField(1), "a");
  EXPECT_EQ(s.UserField(2), "c");
  EXPECT_EQ(s.Priority(3), 0);
}

TEST(BxFreqList, ParameterRowsAndTheirMarks) {
  BxSetupModel s;
  Dialog d(s);
  frmFreqList& f = d.dlg;
  d.Front(f.lstParameters);
  // The buttons depend on the selected row, so the helper selects first and then returns their
  // states in the order up, down, insert, delete.
  auto buttons = [&](int row) {
    f.lstParameters->SelectRow(row);
    return std::array<bool, 4>{f.cmdMoveUp[0]->isEnabled(), f.cmdMoveDown[0]->isEnabled(),
                               f.cmdInsert[0]->isEnabled(), f.cmdDelete[0]->isEnabled()};
  };
  // The blocks of this family: static 1-11, fixed 12-14, measured 15-59.
  EXPECT_EQ(buttons(1), (std::array<bool, 4>{false, true, false, false}));
  // A row can move within its block but not across its edge: row 11 goes up but not down and row
  // 12 down but not up, so these buttons cannot swap the two.
  EXPECT_EQ(buttons(11), (std::array<bool, 4>{true, false, false, false}));
  EXPECT_EQ(buttons(12), (std::array<bool, 4>{false, true, false, false}));
  EXPECT_EQ(buttons(14), (std::array<bool, 4>{true, false, false, false}));
  // Insert is offered in the measured block, at its first row as well as its last, while the
  // tested rows of the other two blocks refuse it.
  EXPECT_EQ(buttons(15), (std::array<bool, 4>{false, true, true, false}));
  EXPECT_EQ(buttons(59), (std::array<bool, 4>{true, false, true, false}));

  // Select-all of the display column with coupling marks both columns, static rows too.
  ASSERT_TRUE(f.chkCouple->isChecked());
  // A mark set in row 0 is carried to the rows below. It is cleared first, so that setting it
  // again afterwards is seen to change each row.
  f.lstParameters->SetMark(0, PC_DISPLAY, false);
  for (int r = 1; r <= 59; ++r) EXPECT_FALSE(f.lstParameters->Mark(r, PC_SAVE) || f.lstParameters->Mark(r, PC_MEASURE)) << r;
  f.lstParameters->SetMark(0, PC_DISPLAY, true);
  for (int r = 1; r <= 59; ++r)
    EXPECT_TRUE(f.lstParameters->Mark(r, PC_DISPLAY) && f.lstParameters->Mark(r, PC_SAVE) &&
                f.lstParameters->Mark(r, PC_MEASURE))
        << r;
  // Without coupling, a row stays measured while either mark is set.
  f.chkCouple->setChecked(false);
  // Row 20 loses its save mark while its display mark stays, so it is still measured; once the
  // display mark goes too, nothing needs the value.
  f.lstParameters->SetMark(20, PC_SAVE, false);
  EXPECT_TRUE(f.lstParameters->Mark(20, PC_MEASURE));
  f.lstParameters->SetMark(20, PC_DISPLAY, false);
  EXPECT_FALSE(f.lstParameters->Mark(20, PC_MEASURE));
  // An inserted row becomes type 60 on OK.
  f.lstParameters->SelectRow(30);
  f.cmdInsert_Click(0);
  d.Type(f.lstParameters, 0, 30, "Mine");
  f.cmdOK->click();
  EXPECT_EQ(s.Count(), 60);
  // The new parameter gets the next free type, 60, and stands at position 30, where it was
  // inserted. Row 20 lies above it and keeps its type, so its marks can be checked by that number.
  EXPECT_EQ(s.Order(30), 60);
  EXPECT_EQ(s.Caption(60), "Mine");
  EXPECT_FALSE(s.Parameter(MP_MEASURE, 20));
  EXPECT_TRUE(s.Parameter(MP_DISPLAY, MP_ZIN));
}

TEST(BxFreqList, EditShowsTheDialogAndReportsTheResult) {
  clsSetup s;
  s.ResetMeasurement();
  auto answer = [](bool ok) {
    // Edit() does not return until the dialog closes, so the answer has to be queued before the
    // call. The timer with 0 ms fires once the dialog's own event loop is running, when the dialog
    // is the active modal widget.
    QTimer::singleShot(0, [ok] {
      auto* dialog = dynamic_cast<frmFreqList*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      if (ok) dialog->cmbSystOpt->setCurrentIndex(0);
      (ok ? dialog->cmdOK : dialog->cmdCancel)->click();
    });
  };
  // Cancel is tried first, while the setup is still unchanged, so that Dirty() staying false says
  // something about this path.
  answer(false);
  EXPECT_FALSE(s.Edit());
  EXPECT_FALSE(s.Dirty());
  answer(true);
  EXPECT_TRUE(s.Edit());
  EXPECT_EQ(s.SystOpt(), 0);
  EXPECT_TRUE(s.Dirty());
  EXPECT_EQ(s.Result(rfValue, MP_PRIORITY, 1), "High") << "the results are reset";
}
