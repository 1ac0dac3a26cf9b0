// The Cx setup dialog frmFreqList, offscreen: filled from a setup it shows the setup's
// values; OK writes the edits back (and only edits mark the setup changed); Cancel writes
// nothing; the checks on OK; the lists' editors, marks, buttons and heading sort; the
// notes protection; ISetup.Edit through the registered dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QCheckBox>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include "platform/rtf/qt/RtfQt.h"
#include "platform/rtf/qt/RtfTextEdit.h"
#include "platform/win/Locale.h"
#include "process/Cx/frmFreqList.h"
#include "process/core/qt/SetupListHeadings.h"
#include "DialogTestSupport.h"
#include "MsgBoxRecorder.h"
#include "SetupTestSupport.h"
#include "support/QtTestApp.h"

using namespace vel;
using namespace vel::process::cx;
using process::PC_DISPLAY;
using process::PC_MEASURE;
using process::PC_SAVE;
using setuptest::Describe;
using setuptest::MsgBoxRecorder;

namespace {

VELMAR_QT_TEST_APP("process_qt_tests");

QString Q(const char* s) { return QString::fromUtf8(s); }

using Dialog = setuptest::DialogUnderTest<frmFreqList>;

// The setup gets its values before the dialog is built, because building the dialog is what fills
// the controls. Nothing is clicked here, so each expectation concerns the fill alone.
TEST(frmFreqList, FilledFromASetupShowsItsValues) {
  clsSetup s;
  s.setZin(4);
  s.setHiACP(1);
  s.setSawBw(6);
  s.setRejFilt(1);
  s.setBerSamples(100);
  s.setEqualizerState(2);
  s.setLevelUnit("dBmV");
  s.setNotes("{\\rtf1 Hello}");
  s.setShowNotesAfter(true);
  s.setXAxis(XA_DISPLAY, XA_PARAMETER);
  s.setXAxis(XA_RESULT, XA_FREQUENCY);
  // The setters above may have marked the setup changed. Clearing the flag here makes the last
  // expectation of the test speak for the dialog alone.
  s.SetDirty(false);
  Dialog d(s);
  frmFreqList& f = d.dlg;

  EXPECT_EQ(f.windowTitle(), "Setup");
  EXPECT_EQ(f.sstSetup->count(), 6);
  EXPECT_EQ(f.sstSetup->tabText(5), "&X-Axis");
  EXPECT_EQ(f.sstSetup->currentIndex(), 0);
  // The container of the front page is enabled and that of a page behind it is not. Tests that
  // send keys to a field must therefore bring its page to the front first.
  EXPECT_TRUE(f.picProperties[0]->isEnabled());
  EXPECT_FALSE(f.picProperties[3]->isEnabled());

  EXPECT_EQ(f.cmbZin->currentText(), "Demod");
  // Enabled state and tick are independent: the stored 1 still shows as a tick on the disabled
  // box, and OK writes the box's state back even then.
  EXPECT_FALSE(f.chkHiACP->isEnabled()) << "no adjacent-channel filter on the demodulator input";
  EXPECT_TRUE(f.chkHiACP->isChecked());
  EXPECT_EQ(f.cmbSawBw->count(), 5);
  EXPECT_EQ(f.cmbSawBw->currentText(), "6 MHz");
  EXPECT_TRUE(f.fraRejFilt->isChecked());
  EXPECT_TRUE(f.txtRegFiltNotchFreq->isEnabled());
  EXPECT_EQ(f.cmbRegFiltNotchWidth->currentText(), "10 kHz");
  // The setup keeps the notch frequency in Hz while the field shows MHz with six decimals, so
  // 1750000 Hz appears as 1.750000.
  EXPECT_EQ(f.txtRegFiltNotchFreq->text(), "1.750000");
  EXPECT_EQ(f.cmbLevelUnit->currentText(), "dBmV");
  EXPECT_EQ(f.cmbReference->currentText(), "Internal");
  EXPECT_EQ(f.cmbEqualizer->currentText(), "Freeze");
  EXPECT_EQ(f.cmbBerIntegration->currentText(), "100");
  EXPECT_TRUE(f.chkAutoShoulderSAW->isChecked());
  EXPECT_EQ(f.txtDefaultSymbolRate->text(), "10.7622378");
  EXPECT_EQ(f.txtMaxSettlingTime->text(), "10");
  EXPECT_TRUE(f.chkCouple->isChecked());

  // The channel list with its placeholder row.
  ASSERT_EQ(f.lstChannels->RowCount(), 2);
  // List rows count from 0 and the setup's channels from 1, so row 0 is channel 1. The row of
  // dashes below the last channel belongs to no channel.
  EXPECT_EQ(f.lstChannels->Text(0, 0), "My Station");
  EXPECT_EQ(f.lstChannels->Text(0, 1), "213.0000000");
  EXPECT_EQ(f.lstChannels->Text(0, 2), "10.7622378");
  for (int c = 0; c < 3; ++c) EXPECT_EQ(f.lstChannels->Text(1, c), "-");

  // The parameter list: the select-all row, then positions 1 to 57.
  ASSERT_EQ(f.lstParameters->RowCount(), 58);
  EXPECT_EQ(f.lstParameters->Text(0, 0), "Select/Deselect All");
  // The row data is the parameter number, which a row keeps when it moves. The select-all row has
  // no parameter and carries -1.
  EXPECT_EQ(f.lstParameters->RowData(0), -1);
  EXPECT_EQ(f.lstParameters->Text(1, 0), "Input Route");
  // The setup stores this caption without a unit. The list appends the current level unit in
  // brackets, here the dBmV set above.
  EXPECT_EQ(f.lstParameters->Text(19, 0), "RF Level (dBmV)");
  EXPECT_EQ(f.lstParameters->RowData(57), 57);
  EXPECT_FALSE(f.lstParameters->Mark(1, PC_DISPLAY));
  EXPECT_TRUE(f.lstParameters->Mark(1, PC_SAVE));
  // A row is measured when it is shown or saved. Row 1 is not shown, but its save mark is enough.
  EXPECT_TRUE(f.lstParameters->Mark(1, PC_MEASURE));
  EXPECT_FALSE(f.lstParameters->item(1, PC_DISPLAY)->data(Qt::CheckStateRole).isValid())
      << "static rows have no display box";
  EXPECT_EQ(f.lstParameters->item(20, PC_DISPLAY)->checkState(), Qt::Checked);
  // Every measured row shown, every row saved: neither column is mixed.
  EXPECT_FALSE(f.lstParameters->Mixed(PC_DISPLAY));
  // The marks of row 0 sum up their columns. Row 1 has no display mark and the display column
  // still counts as fully marked, so static rows are left out of that sum.
  EXPECT_TRUE(f.lstParameters->Mark(0, PC_DISPLAY));
  EXPECT_TRUE(f.lstParameters->Mark(0, PC_SAVE));

  EXPECT_EQ(f.txtNotes->toPlainText(), "Hello");
  // Index 0 is the box for showing the notes before, index 1 the one for showing them after.
  EXPECT_FALSE(f.chkShow[0]->isChecked());
  EXPECT_TRUE(f.chkShow[1]->isChecked());
  // The two combos follow the setup's axis kinds: index 0 edits XA_DISPLAY and index 1 edits
  // XA_RESULT.
  EXPECT_EQ(f.cmbXAxis[0]->currentText(), "Parameter list always");
  EXPECT_EQ(f.cmbXAxis[1]->currentText(), "Frequency list always");
  EXPECT_EQ(f.cmbXAxis[1]->itemText(2), "Same as display grid");
  EXPECT_FALSE(s.Dirty()) << "showing the dialog changes nothing";
}

// Each value set here has no matching entry in its combo. The fill then falls back to the entry at
// index 0 and does not leave the combo without a selection.
TEST(frmFreqList, StoredValuesWithoutAnEntrySelectTheFirstEntry) {
  clsSetup s;
  s.setZin(3);
  s.setSawBw(5);
  s.setBerSamples(7);
  s.setLevelUnit("dBW");
  s.setEqualizerState(9);
  // The cast forces a number past the listed modes into the setup, as a stored setup could hold
  // one.
  s.setXAxis(XA_DISPLAY, static_cast<XA_MODES>(7));
  Dialog d(s);
  EXPECT_EQ(d.dlg.cmbZin->currentText(), "Receiver");
  EXPECT_EQ(d.dlg.cmbSawBw->currentText(), "Off");
  EXPECT_EQ(d.dlg.cmbBerIntegration->currentText(), "1");
  EXPECT_EQ(d.dlg.cmbLevelUnit->currentText(), "dBpW");
  EXPECT_EQ(d.dlg.cmbEqualizer->currentText(), "Off");
  EXPECT_EQ(d.dlg.cmbXAxis[0]->currentText(), "Frequency list always");
}

TEST(frmFreqList, OkWithoutEditsChangesNothing) {
  clsSetup s;
  s.setNotes("{\\rtf1\\ansi {\\b bold} text}");
  s.SetDirty(false);
  const std::string before = Describe(s);
  // The recorder has to exist before the click, since it collects the message boxes that OK
  // raises.
  MsgBoxRecorder boxes;
  Dialog d(s);
  d.dlg.cmdOK->click();
  EXPECT_EQ(d.dlg.Tag, "OK");
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_FALSE(s.Dirty());
  EXPECT_EQ(Describe(s), before);
  EXPECT_FALSE(d.dlg.isVisible());
}

// Nothing clears the changed flag here, so the final check also relies on a newly made setup
// starting out unchanged.
TEST(frmFreqList, CancelAfterEditsWritesNothing) {
  clsSetup s;
  const std::string before = Describe(s);
  Dialog d(s);
  d.dlg.cmbZin->setCurrentIndex(4);
  d.dlg.cmbLevelUnit->setCurrentText("mV");
  // 500 lies outside the 1 to 300 that OK accepts. Cancel still closes the dialog, because it does
  // not depend on the fields being valid.
  d.dlg.txtMaxSettlingTime->setText("500");
  // The click handlers are numbered differently from the button arrays: 0 means the parameter list
  // and 10 the channel list, while the channel list's own buttons sit at index 1, as in
  // cmdInsert[1].
  d.dlg.cmdInsert_Click(10);
  d.dlg.lstParameters->SetMark(30, PC_DISPLAY, false);
  d.dlg.txtNotes->setPlainText("changed");
  d.dlg.cmdCancel->click();
  EXPECT_EQ(d.dlg.Tag, "Cancel");
  EXPECT_EQ(Describe(s), before);
  EXPECT_FALSE(s.Dirty());
}

TEST(frmFreqList, EditsAreWrittenBackOnOk) {
  clsSetup s;
  s.SetDirty(false);
  Dialog d(s);
  frmFreqList& f = d.dlg;
  // The entry is looked up by its text because its index is not what gets stored: choosing IF ends
  // up as 128 in the setup.
  f.cmbZin->setCurrentIndex(f.cmbZin->findText("IF"));
  EXPECT_FALSE(f.chkHiACP->isEnabled());
  f.chkHiACP->setChecked(true);  // written although disabled
  f.cmbSawBw->setCurrentText("2 MHz");
  f.cmbRegFiltNotchWidth->setCurrentIndex(3);
  f.cmbReference->setCurrentIndex(1);
  f.cmbBerIntegration->setCurrentText("1000");
  f.txtMaxSettlingTime->setText("300");
  f.chkAutoShoulderSAW->setChecked(false);
  f.chkCouple->setChecked(false);
  // The level unit renames the caption at once; the setup stores it without the unit.
  f.cmbLevelUnit->setCurrentText("mV");
  EXPECT_EQ(f.lstParameters->Text(19, 0), "RF Level (mV)");
  // A second channel typed into the placeholder row.
  d.Type(f.lstChannels, 1, 1, "474");
  // Committing a frequency in the placeholder row turned it into channel 2 and put a fresh
  // placeholder below: two channels and one row of dashes make 3.
  ASSERT_EQ(f.lstChannels->RowCount(), 3);
  EXPECT_EQ(f.lstChannels->Text(1, 2), "10.7622378") << "a new channel takes the default symbol rate";
  // Type and PositionCaptionEditor take the column before the row, whereas Text, SetText and Mark
  // take the row first. This call writes column 0 of row 1, the user field of channel 2.
  d.Type(f.lstChannels, 0, 1, "Second");
  // A parameter row inserted among the measured ones, with a caption.
  f.lstParameters->SelectRow(20);
  // The new row goes in at the selected row and pushes the old one down, so the blank row is now
  // row 20 and the former row 20 is row 21.
  f.cmdInsert_Click(0);
  // The count leaves out the select-all row: 57 parameters and the inserted one give 58, while the
  // list itself has 59 rows.
  EXPECT_EQ(f.mintParamCount, 58);
  d.Type(f.lstParameters, 0, 20, "Mine");
  f.lstParameters->SetMark(20, PC_DISPLAY, true);
  f.chkShow[0]->setChecked(true);
  f.cmbXAxis[1]->setCurrentIndex(0);
  f.txtNotes->setPlainText("New notes");
  // Replacing the text from code need not leave the document marked as modified the way typing
  // does, so the mark is set by hand.
  f.txtNotes->document()->setModified(true);

  MsgBoxRecorder boxes;
  f.cmdOK->click();
  EXPECT_EQ(f.Tag, "OK");
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(s.Dirty());
  // The value belonging to the chosen entry is stored, not its index. The same goes for the next
  // combos: "2 MHz" stores 2 and "1000" stores 1000.
  EXPECT_EQ(s.Zin(), 128);
  EXPECT_EQ(s.HiACP(), 1);
  EXPECT_EQ(s.SawBw(), 2);
  EXPECT_EQ(s.RejFiltNotchWidth(), 3);
  EXPECT_EQ(s.ReferenceSource(), 1);
  EXPECT_EQ(s.BerSamples(), 1000);
  EXPECT_EQ(s.MaxSettlingTime(), 300);
  EXPECT_EQ(s.AutoShoulderSAW(), 0);
  EXPECT_FALSE(s.CoupleDisplayAndSave());
  EXPECT_EQ(s.LevelUnit(), "mV");
  // The stored caption stays free of the unit, which Caption adds when it is read. A later change
  // of the level unit therefore needs no change of the stored text.
  EXPECT_EQ(s.StoredCaption(19), "RF Level");
  EXPECT_EQ(s.Caption(19), "RF Level (mV)");
  ASSERT_EQ(s.ListSize(), 2);
  EXPECT_EQ(s.Frequency(2), 474);
  EXPECT_EQ(s.UserField(2), "Second");
  EXPECT_EQ(s.SymbolRate(2), 10.7622378);
  EXPECT_EQ(s.UserField(1), "My Station");
  EXPECT_EQ(s.Count(), 58);
  // Order maps a position to a parameter number. The inserted row took the next free number, 58,
  // at position 20, and parameter 20 moved on to position 21.
  EXPECT_EQ(s.Order(20), 58);
  EXPECT_EQ(s.Order(21), 20);
  EXPECT_EQ(s.Caption(58), "Mine");
  EXPECT_TRUE(s.Parameter(MP_DISPLAY, 58));
  // The display mark alone makes the new parameter measured. With coupling off it does not bring
  // the save mark along.
  EXPECT_TRUE(s.Parameter(MP_MEASURE, 58));
  EXPECT_FALSE(s.Parameter(MP_SAVE, 58)) << "coupling was off";
  EXPECT_TRUE(s.ShowNotesBefore());
  EXPECT_EQ(s.XAxis(XA_RESULT), XA_FREQUENCY);
  EXPECT_NE(s.Notes().find("New notes"), std::string::npos);
  // Calling rfind with start position 0 tests for a prefix: the notes are stored as RTF although
  // they were entered as plain text.
  EXPECT_EQ(s.Notes().rfind("{\\rtf", 0), 0u);
}

TEST(frmFreqList, AnEmptyChannelListStoresNoChannel) {
  clsSetup s;
  s.setListSize(0);
  Dialog d(s);
  ASSERT_EQ(d.dlg.lstChannels->RowCount(), 1);
  EXPECT_EQ(d.dlg.lstChannels->Text(0, 1), "-");
  // The placeholder is the sole row, and there is no channel to insert before or to delete.
  EXPECT_FALSE(d.dlg.cmdInsert[1]->isEnabled());
  EXPECT_FALSE(d.dlg.cmdDelete[1]->isEnabled());
  d.dlg.cmdOK->click();
  EXPECT_EQ(d.dlg.Tag, "OK");
  // OK skips the row of dashes and does not check it as a channel, so an empty list is a valid
  // setup.
  EXPECT_EQ(s.ListSize(), 0);
}

TEST(frmFreqList, SettlingTimeIsChecked) {
  const std::string message =
      "Maximum settling time is out of range\r\n\r\n Please enter a value between 1 and 300, expressed in seconds";
  // The values lie just below the range, outside it by being empty, and just above it. The upper
  // limit 300 itself is accepted in the write-back test.
  for (const char* text : {"0", "", "301"}) {
    clsSetup s;
    const std::string before = Describe(s);
    Dialog d(s);
    d.dlg.txtMaxSettlingTime->setText(Q(text));
    // A valid edit goes along with the bad one. OK must finish its checks before it writes the
    // first field, or this edit would reach the setup.
    d.dlg.cmbBerIntegration->setCurrentIndex(3);
    MsgBoxRecorder boxes;
    d.dlg.cmdOK->click();
    EXPECT_EQ(d.dlg.Tag, "") << text;
    // An ASSERT, not an EXPECT, because the lines below index the first box and must not run
    // without one.
    ASSERT_EQ(boxes.boxes.size(), 1u) << text;
    EXPECT_EQ(boxes.boxes[0].text, message);
    EXPECT_EQ(boxes.boxes[0].caption, "Setup");
    EXPECT_EQ(boxes.boxes[0].buttons, vbExclamation);
    // The dialog opened on page 0. A failed check brings the page of the offending field to the
    // front, and the enabled container changes with it.
    EXPECT_EQ(d.dlg.sstSetup->currentIndex(), 1);
    EXPECT_TRUE(d.dlg.picProperties[1]->isEnabled());
    EXPECT_FALSE(d.dlg.picProperties[0]->isEnabled());
    EXPECT_TRUE(d.dlg.isVisible());
    EXPECT_EQ(Describe(s), before) << "nothing written";
  }
}

TEST(frmFreqList, TheNotchFrequencyIsCheckedOnlyWhileTheFilterIsOn) {
  {
    clsSetup s;
    Dialog d(s);
    // With the filter off, 2.5 MHz passes although it lies outside 1.666 to 1.834, and it is still
    // stored, as 2500000 Hz.
    d.dlg.fraRejFilt->setChecked(false);
    d.dlg.txtRegFiltNotchFreq->setText("2.5");
    MsgBoxRecorder boxes;
    d.dlg.cmdOK->click();
    EXPECT_EQ(d.dlg.Tag, "OK");
    EXPECT_EQ(s.RejFiltNotchFreq(), 2500000);
  }
  clsSetup s;
  Dialog d(s);
  d.dlg.fraRejFilt->setChecked(true);
  d.dlg.txtRegFiltNotchFreq->setText("2.5");
  // The notch field is on page 0, so another page is put in front first. Otherwise the later check
  // for page 0 would hold even if OK had not switched.
  d.dlg.sstSetup->setCurrentIndex(4);
  MsgBoxRecorder boxes;
  d.dlg.cmdOK->click();
  EXPECT_EQ(d.dlg.Tag, "");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text,
            "Rejection Filter Notch Frequency is out of range\r\n\r\n Please enter a value between 1.666 and 1.834, "
            "expressed in MHz");
  EXPECT_EQ(d.dlg.sstSetup->currentIndex(), 0);
  // The tick on the filter was an edit too, and it is not written while the frequency fails its
  // check.
  EXPECT_EQ(s.RejFilt(), 0);
}

TEST(frmFreqList, UntickingTheRejectionFilterDisablesItsControlsAndKeepsThem) {
  clsSetup s;
  s.setRejFilt(1);
  Dialog d(s);
  d.dlg.txtRegFiltNotchFreq->setText("1.800000");
  d.dlg.fraRejFilt->setChecked(false);
  EXPECT_FALSE(d.dlg.txtRegFiltNotchFreq->isEnabled());
  EXPECT_FALSE(d.dlg.cmbRegFiltNotchWidth->isEnabled());
  // Unticking disables the field without clearing it, so the text typed before is there again when
  // the filter is ticked once more.
  EXPECT_EQ(d.dlg.txtRegFiltNotchFreq->text(), "1.800000");
  d.dlg.fraRejFilt->setChecked(true);
  EXPECT_TRUE(d.dlg.txtRegFiltNotchFreq->isEnabled());
}

TEST(frmFreqList, ACommaLocaleShowsAndReadsCommas) {
  // The decimal character has to be set before the dialog is built, because the fill turns the
  // numbers into text.
  ScopedLocaleDecimal comma(",");
  clsSetup s;
  Dialog d(s);
  frmFreqList& f = d.dlg;
  EXPECT_EQ(f.txtRegFiltNotchFreq->text(), "1,750000");
  EXPECT_EQ(f.lstChannels->Text(0, 1), "213,0000000");
  f.fraRejFilt->setChecked(true);
  // The full stop is not this user's decimal character: it beeps and is dropped.
  f.txtRegFiltNotchFreq->clear();
  QTest::keyClicks(f.txtRegFiltNotchFreq, "1.7a5");
  EXPECT_EQ(f.txtRegFiltNotchFreq->text(), "175");
  f.txtRegFiltNotchFreq->clear();
  QTest::keyClicks(f.txtRegFiltNotchFreq, "1,7");
  EXPECT_EQ(f.txtRegFiltNotchFreq->text(), "1,7");
  // The settling time sits on page 1. Its container is disabled while another page is in front,
  // and a disabled field takes no keys.
  f.sstSetup->setCurrentIndex(1);
  f.txtMaxSettlingTime->clear();
  // This field holds a whole number, so even the user's own decimal character is dropped: from
  // "2,5-0" the digits 250 remain.
  QTest::keyClicks(f.txtMaxSettlingTime, "2,5-0");
  EXPECT_EQ(f.txtMaxSettlingTime->text(), "250");
  MsgBoxRecorder boxes;
  f.cmdOK->click();
  EXPECT_EQ(f.Tag, "OK");
  // The comma text is read back with the same decimal character: 1,7 MHz is 1700000 Hz. It lies
  // within the allowed range, which matters as the filter is on.
  EXPECT_EQ(s.RejFiltNotchFreq(), 1700000);
  EXPECT_EQ(s.RejFilt(), 1);
  EXPECT_EQ(s.MaxSettlingTime(), 250);
}

TEST(frmFreqList, AnInvalidChannelOpensItsCellAndWritesNothing) {
  clsSetup s;
  s.setListSize(3);
  // Channel 2 at 30 MHz is the one too low. It stands between two valid channels, so the check has
  // to stop in the middle of the list.
  const double freqs[] = {474, 30, 500};
  for (int32_t i = 1; i <= 3; ++i) {
    s.setFrequency(i, freqs[i - 1]);
    s.setSymbolRate(i, 10);
  }
  s.SetDirty(false);
  const std::string before = Describe(s);
  Dialog d(s);
  // SetText goes round the cell editor and its key filter, so the surplus decimals stay in the
  // list until OK checks the row.
  d.dlg.lstChannels->SetText(0, 1, "474.00000009");  // as pasted
  MsgBoxRecorder boxes;
  d.dlg.cmdOK->click();
  EXPECT_EQ(d.dlg.Tag, "");
  // Rounding in row 0 only gives notice and the check goes on; the low frequency in row 1 ends it.
  // Row 2 is not reached.
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].text, "Frequency rounded to 474.0000000 MHz.");
  EXPECT_EQ(boxes.boxes[1].text.rfind("Frequency too low.\n\n", 0), 0u);
  // Page 2 holds the channel list. The offending cell is selected and opened for editing: row 1
  // for channel 2, column 1 for the frequency.
  EXPECT_EQ(d.dlg.sstSetup->currentIndex(), 2);
  EXPECT_EQ(d.dlg.lstChannels->SelectedRow(), 1);
  EXPECT_TRUE(d.dlg.lstChannels->EditorOpen());
  EXPECT_EQ(d.dlg.lstChannels->EditorColumn(), 1);
  EXPECT_EQ(d.dlg.lstChannels->EditorRow(), 1);
  // The rows checked so far keep their rewritten texts; the setup is untouched.
  EXPECT_EQ(d.dlg.lstChannels->Text(0, 1), "474.0000000");
  EXPECT_EQ(Describe(s), before);

  // A symbol rate out of range opens the symbol-rate cell.
  d.dlg.lstChannels->HideEditor();
  // Row 1 is now valid, so the check gets as far as row 2, whose symbol rate of 12 is too high.
  // Row 0 already holds its rounded text and causes no second notice, which leaves one box.
  d.dlg.lstChannels->SetText(1, 1, "100");
  d.dlg.lstChannels->SetText(2, 2, "12");
  boxes.boxes.clear();
  d.dlg.cmdOK->click();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text.rfind("Symbol Rate too high.", 0), 0u);
  EXPECT_EQ(d.dlg.lstChannels->EditorColumn(), 2);
  EXPECT_EQ(d.dlg.lstChannels->EditorRow(), 2);
  // Corrected, OK stores the rounded frequency.
  d.dlg.lstChannels->HideEditor();
  d.dlg.lstChannels->SetText(2, 2, "10");
  boxes.boxes.clear();
  d.dlg.cmdOK->click();
  EXPECT_EQ(d.dlg.Tag, "OK");
  EXPECT_EQ(s.Frequency(1), 474.0);
}

TEST(frmFreqList, TheDefaultSymbolRateIsCheckedAndPutOnItsGrid) {
  clsSetup s;
  Dialog d(s);
  // 12 is refused here as it is for a channel. The field is on page 1, which OK brings to the
  // front.
  d.dlg.txtDefaultSymbolRate->setText("12");
  MsgBoxRecorder boxes;
  d.dlg.cmdOK->click();
  EXPECT_EQ(d.dlg.Tag, "");
  EXPECT_EQ(d.dlg.sstSetup->currentIndex(), 1);
  EXPECT_EQ(boxes.boxes.size(), 1u);
  d.dlg.txtDefaultSymbolRate->setText("5.12345678");
  boxes.boxes.clear();
  d.dlg.cmdOK->click();
  EXPECT_EQ(d.dlg.Tag, "OK");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  // Rounding to seven decimals turns 5.12345678 into 5.1234568. The notice does not stop OK, so
  // the dialog closes all the same.
  EXPECT_EQ(boxes.boxes[0].text, "Symbol Rate rounded to 5.1234568 MSymb/s.");
  // The stored rate is a computed double and may differ from the literal in its last bits, hence
  // the tolerance.
  EXPECT_NEAR(s.DefaultSymbolRate(), 5.1234568, 1e-12);
}

TEST(frmFreqList, TheChannelEditor) {
  clsSetup s;
  Dialog d(s);
  frmFreqList& f = d.dlg;
  // Escape leaves the cell as it was.
  d.Type(f.lstChannels, 0, 0, "Other", Qt::Key_Escape);
  EXPECT_EQ(f.lstChannels->Text(0, 0), "My Station");
  EXPECT_FALSE(f.lstChannels->EditorOpen());
  // A user field on the placeholder row makes no channel.
  d.Type(f.lstChannels, 0, 1, "Nothing");
  // A channel comes into being when the placeholder gets a frequency, so the list still has one
  // channel and the placeholder.
  EXPECT_EQ(f.lstChannels->RowCount(), 2);
  EXPECT_EQ(f.lstChannels->Text(1, 0), "Nothing");
  // The frequency cell takes digits and the decimal character only.
  d.Front(f.lstChannels);
  f.lstChannels->PositionCaptionEditor(1, 0);
  QLineEdit* e = d.Editor(f.lstChannels);
  ASSERT_NE(e, nullptr);
  e->clear();
  QTest::keyClicks(e, "5x0-0.5");
  EXPECT_EQ(e->text(), "500.5");
  // Tab moves on to the symbol rate of the same row, committing the frequency.
  QTest::keyClick(e, Qt::Key_Tab);
  // Lets the events that the key press has queued run before the list is looked at.
  QApplication::processEvents();
  EXPECT_EQ(f.lstChannels->Text(0, 1), "500.5");
  EXPECT_TRUE(f.lstChannels->EditorOpen());
  EXPECT_EQ(f.lstChannels->EditorColumn(), 2);
  EXPECT_EQ(f.lstChannels->EditorRow(), 0);
  // Tab from the symbol rate goes to the user field of the next row; Shift+Tab back.
  QTest::keyClick(d.Editor(f.lstChannels), Qt::Key_Tab);
  // Tab runs through the cells row by row, columns 0, 1, 2 and then column 0 of the next row. The
  // editor is fetched again for each key, since the earlier pointer belongs to another cell.
  EXPECT_EQ(f.lstChannels->EditorColumn(), 0);
  EXPECT_EQ(f.lstChannels->EditorRow(), 1);
  QTest::keyClick(d.Editor(f.lstChannels), Qt::Key_Backtab);
  EXPECT_EQ(f.lstChannels->EditorColumn(), 2);
  EXPECT_EQ(f.lstChannels->EditorRow(), 0);
  QTest::keyClick(d.Editor(f.lstChannels), Qt::Key_Escape);
  EXPECT_FALSE(f.lstChannels->EditorOpen());
}

TEST(frmFreqList, TheLevelCaptionIsEditedWithoutItsUnit) {
  clsSetup s;
  Dialog d(s);
  frmFreqList& f = d.dlg;
  d.Front(f.lstParameters);
  // Row 19 is the level parameter, whose shown caption carries a unit that is not part of the
  // editable text.
  f.lstParameters->PositionCaptionEditor(0, 19);
  QLineEdit* e = d.Editor(f.lstParameters);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->text(), "RF Level");
  e->setText("Level");
  QTest::keyClick(e, Qt::Key_Return);
  QApplication::processEvents();
  // On commit the list appends the unit again: "Level" becomes "Level (dBm)". A unit the user
  // types himself is recognised, so the next edit does not end in two.
  EXPECT_EQ(f.lstParameters->Text(19, 0), "Level (dBm)");
  d.Type(f.lstParameters, 0, 19, "Lvl (dBm)");
  EXPECT_EQ(f.lstParameters->Text(19, 0), "Lvl (dBm)") << "no second suffix";
  // The select-all caption can be edited but is not stored.
  d.Type(f.lstParameters, 0, 0, "All");
  f.cmdOK->click();
  EXPECT_EQ(s.StoredCaption(19), "Lvl");
  // The edited select-all row did not turn into a parameter: the setup still has its 57.
  EXPECT_EQ(s.Count(), 57);
}

TEST(frmFreqList, CoupledMarksAndSelectAll) {
  clsSetup s;
  Dialog d(s);
  process::SetupListTable* l = d.dlg.lstParameters;
  ASSERT_TRUE(d.dlg.chkCouple->isChecked());
  // Coupled: a display mark takes the save mark with it, and measure follows.
  l->item(30, PC_DISPLAY)->setCheckState(Qt::Unchecked);  // as a user's click does
  // With coupling on, the save mark went together with the display mark. Measure is display or
  // save, so with both gone the row is no longer measured.
  EXPECT_FALSE(l->Mark(30, PC_SAVE));
  EXPECT_FALSE(l->Mark(30, PC_MEASURE));
  EXPECT_TRUE(l->Mixed(PC_DISPLAY));
  EXPECT_TRUE(l->Mixed(PC_SAVE));
  EXPECT_EQ(l->item(0, PC_DISPLAY)->checkState(), Qt::PartiallyChecked);
  // A click on the half-checked select-all box marks the whole column, the static rows'
  // hidden display marks included; coupled, the save column too.
  l->item(0, PC_DISPLAY)->setCheckState(Qt::Checked);
  // Rows start at 1 because row 0 is the select-all row. The static rows gain a display mark here
  // without having a box for it, and the steps below build on that.
  for (int r = 1; r < l->RowCount(); ++r) {
    EXPECT_TRUE(l->Mark(r, PC_DISPLAY)) << r;
    EXPECT_TRUE(l->Mark(r, PC_SAVE)) << r;
    EXPECT_TRUE(l->Mark(r, PC_MEASURE)) << r;
  }
  EXPECT_FALSE(l->Mixed(PC_DISPLAY));
  // Uncoupled: unmarking save of a shown row keeps it measured.
  d.dlg.chkCouple->setChecked(false);
  l->item(40, PC_SAVE)->setCheckState(Qt::Unchecked);
  // Uncoupled, the two marks stand alone. Row 40 stays measured through its display mark until the
  // next click takes that away as well.
  EXPECT_TRUE(l->Mark(40, PC_DISPLAY));
  EXPECT_TRUE(l->Mark(40, PC_MEASURE));
  l->item(40, PC_DISPLAY)->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(l->Mark(40, PC_MEASURE));
  // Clearing select-all of the save column, uncoupled: save clears, measure = display.
  l->item(0, PC_SAVE)->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(l->Mark(1, PC_SAVE));
  EXPECT_TRUE(l->Mark(1, PC_MEASURE)) << "display of the static row is still marked";
  // Row 40 had lost its display mark already, so without the save mark nothing keeps it measured.
  // Row 1 differs by its hidden display mark, which OK then stores.
  EXPECT_FALSE(l->Mark(40, PC_MEASURE));
  d.dlg.cmdOK->click();
  EXPECT_TRUE(s.Parameter(MP_DISPLAY, 1));
  EXPECT_FALSE(s.Parameter(MP_SAVE, 1));
  EXPECT_FALSE(s.Parameter(MP_MEASURE, 40));
}

TEST(frmFreqList, ACoupledFillShowsWhatIsSaved) {
  clsSetup s;
  // The parameter is saved but not shown, a combination that coupling does not allow. The same
  // state is filled twice, first coupled and then uncoupled.
  s.setParameter(MP_DISPLAY, MP_MER, false);  // saved, not shown
  s.setCoupleDisplayAndSave(true);
  Dialog d(s);
  const int row = 50;  // position 50 holds MP_MER
  // Coupled, the fill takes the display mark from the save mark. Uncoupled, as in the second
  // dialog, it shows the stored display mark as it is.
  EXPECT_TRUE(d.dlg.lstParameters->Mark(row, PC_DISPLAY));
  EXPECT_TRUE(d.dlg.lstParameters->Mark(row, PC_MEASURE));

  clsSetup u;
  u.setParameter(MP_DISPLAY, MP_MER, false);
  u.setCoupleDisplayAndSave(false);
  Dialog e(u);
  EXPECT_FALSE(e.dlg.lstParameters->Mark(row, PC_DISPLAY));
}

TEST(frmFreqList, ParameterButtons) {
  clsSetup s;
  Dialog d(s);
  frmFreqList& f = d.dlg;
  d.Front(f.lstParameters);
  // Selects the row first, because the buttons follow the selection, and returns their states in
  // the order up, down, insert, delete. Later steps rely on the row it leaves selected.
  auto buttons = [&](int row) {
    f.lstParameters->SelectRow(row);
    return std::array<bool, 4>{f.cmdMoveUp[0]->isEnabled(), f.cmdMoveDown[0]->isEnabled(),
                               f.cmdInsert[0]->isEnabled(), f.cmdDelete[0]->isEnabled()};
  };
  EXPECT_EQ(buttons(0), (std::array<bool, 4>{false, false, false, false}));
  // Row 13 can go up but not down and row 17 down but not up, so a move does not cross from one
  // group of rows into another. Inserting is offered at rows 17 and 57 but not at 13.
  EXPECT_EQ(buttons(13), (std::array<bool, 4>{true, false, false, false}));
  EXPECT_EQ(buttons(17), (std::array<bool, 4>{false, true, true, false}));
  EXPECT_EQ(buttons(57), (std::array<bool, 4>{true, false, true, false}));
  // Insert a blank row, which alone can be deleted.
  f.cmdInsert_Click(0);
  EXPECT_EQ(f.lstParameters->Text(57, 0), "-");
  // The blank row took position 57 and pushed the old last row to 58. That is why it can now move
  // down, which row 57 could not do before.
  EXPECT_EQ(buttons(57), (std::array<bool, 4>{true, true, true, true}));
  f.cmdDelete_Click(0);
  EXPECT_EQ(f.mintParamCount, 57);
  EXPECT_EQ(f.lstParameters->RowCount(), 58);
  // Moving keeps a row's marks and type.
  f.lstParameters->SetMark(20, PC_DISPLAY, false);
  f.lstParameters->SelectRow(20);
  f.cmdMoveDown_Click(0);
  // The two rows changed places: parameter 20 is now in row 21 and took its cleared display mark
  // along. On OK the mark is stored under parameter number 20, not under the position.
  EXPECT_EQ(f.lstParameters->RowData(21), 20);
  EXPECT_FALSE(f.lstParameters->Mark(21, PC_DISPLAY));
  EXPECT_EQ(f.lstParameters->SelectedRow(), 21);
  f.cmdOK->click();
  EXPECT_EQ(s.Order(21), 20);
  EXPECT_EQ(s.Order(20), 21);
  EXPECT_FALSE(s.Parameter(MP_DISPLAY, 20));
}

TEST(frmFreqList, ChannelButtonsAndTheHeadingSort) {
  clsSetup s;
  s.setListSize(3);
  const double freqs[] = {474, 177.5, 858};
  const char* names[] = {"a", "b", "c"};
  for (int32_t i = 1; i <= 3; ++i) {
    s.setFrequency(i, freqs[i - 1]);
    s.setUserField(i, names[i - 1]);
    s.setSymbolRate(i, 10);
  }
  Dialog d(s);
  frmFreqList& f = d.dlg;
  d.Front(f.lstChannels);
  f.lstChannels->SelectRow(0);
  // Heading numbers 10, 11 and 12 stand for columns 0, 1 and 2 of the channel list. The first
  // click sorts upwards, 177.5, 474, 858, which gives b, a, c with the placeholder still last.
  f.lblParameters_Click(11);
  EXPECT_EQ(f.lstChannels->Text(0, 0), "b");
  EXPECT_EQ(f.lstChannels->Text(2, 0), "c");
  EXPECT_EQ(f.lstChannels->Text(3, 0), "-");
  EXPECT_EQ(f.lstChannels->SelectedRow(), 1) << "channel a stays selected";
  // The marks have one entry for each column, and just the column sorted last is marked. The
  // heading's image has a picture while its column carries the mark.
  EXPECT_EQ(f.picHeadingsChannels->Marks(), (process::SortMarks{"", "up", ""}));
  EXPECT_FALSE(f.picHeadingsChannels->SortImage(1)->pixmap().isNull());
  f.lblParameters_Click(11);
  EXPECT_EQ(f.lstChannels->Text(0, 0), "c");
  EXPECT_EQ(f.picHeadingsChannels->Marks(), (process::SortMarks{"", "down", ""}));
  // All symbol rates alike: only the mark toggles.
  f.lblParameters_Click(12);
  // Equal keys leave the rows in the order c, a, b of the sort before.
  EXPECT_EQ(f.lstChannels->Text(0, 0), "c");
  EXPECT_EQ(f.picHeadingsChannels->Marks(), (process::SortMarks{"", "", "up"}));
  EXPECT_TRUE(f.picHeadingsChannels->SortImage(1)->pixmap().isNull());
  // Inserting leaves the marks, moving clears them.
  f.lstChannels->SelectRow(1);
  f.cmdInsert_Click(10);
  // The new channel goes in at the selected row 1 with no frequency yet but with the default
  // symbol rate. The list is now c, the new one, a, b and the placeholder in row 4.
  EXPECT_EQ(f.lstChannels->Text(1, 1), "-");
  EXPECT_EQ(f.lstChannels->Text(1, 2), "10.7622378");
  EXPECT_EQ(f.picHeadingsChannels->Marks()[2], "up");
  f.cmdMoveDown_Click(10);
  // A row moved by hand breaks the sorted order that the mark stands for.
  EXPECT_EQ(f.picHeadingsChannels->Marks(), process::SortMarks{});
  EXPECT_EQ(f.lstChannels->SelectedRow(), 2);
  // Channel buttons on the last channel and on the placeholder.
  f.lstChannels->SelectRow(3);
  EXPECT_TRUE(f.cmdMoveUp[1]->isEnabled());
  EXPECT_FALSE(f.cmdMoveDown[1]->isEnabled());
  f.lstChannels->SelectRow(4);
  EXPECT_FALSE(f.cmdMoveUp[1]->isEnabled() || f.cmdInsert[1]->isEnabled() || f.cmdDelete[1]->isEnabled());
  // Deleting down to one channel clears the marks.
  f.lblParameters_Click(10);
  EXPECT_EQ(f.picHeadingsChannels->Marks()[0], "up");
  // Four channels less three leave one and the placeholder, hence 2 rows. The row is selected anew
  // each time, so the delete does not depend on where the selection went.
  for (int i = 0; i < 3; ++i) {
    f.lstChannels->SelectRow(0);
    f.cmdDelete_Click(10);
  }
  EXPECT_EQ(f.lstChannels->RowCount(), 2);
  EXPECT_EQ(f.picHeadingsChannels->Marks(), process::SortMarks{});
  // With one channel a heading click only commits an open editor.
  d.Front(f.lstChannels);
  f.lstChannels->PositionCaptionEditor(0, 0);
  d.Editor(f.lstChannels)->setText("kept");
  f.lblParameters_Click(10);
  EXPECT_FALSE(f.lstChannels->EditorOpen());
  EXPECT_EQ(f.lstChannels->Text(0, 0), "kept");
}

TEST(frmFreqList, ProtectedNotesCannotBeChanged) {
  clsSetup s;
  Dialog d(s);
  RtfTextEdit* t = d.dlg.txtNotes;
  d.dlg.sstSetup->setCurrentIndex(4);
  // The text has 14 characters, and the cursor below selects positions 0 to 4, the word "keep".
  // cmdProtect_Click takes 0 to protect the selection and 1 to free it.
  t->setPlainText("keep this free");
  QTextCursor c(t->document());
  c.setPosition(0);
  c.setPosition(4, QTextCursor::KeepAnchor);
  t->setTextCursor(c);
  d.dlg.cmdProtect_Click(0);
  EXPECT_TRUE(t->RangeProtected(0, 4));
  EXPECT_FALSE(t->RangeProtected(4, 14));
  // Typing inside, or deleting, protected text is refused; elsewhere it works.
  c.setPosition(2);
  // The cursor c is a copy, so moving it does not move the editor's own. It has to be handed back
  // before keys are sent.
  t->setTextCursor(c);
  QTest::keyClicks(t, "XY");
  QTest::keyClick(t, Qt::Key_Backspace);
  EXPECT_EQ(t->toPlainText(), "keep this free");
  c.setPosition(14);
  t->setTextCursor(c);
  QTest::keyClicks(t, "!");
  EXPECT_EQ(t->toPlainText(), "keep this free!");
  // Typed right after the protected word, the text is free.
  c.setPosition(4);
  t->setTextCursor(c);
  QTest::keyClicks(t, "s");
  // Qt gives typed text the format of the character before it, here a protected one. The
  // protection must not spread to the new "s" that way.
  EXPECT_FALSE(t->RangeProtected(4, 5));
  d.dlg.cmdOK->click();
  // The protection is stored inside the notes as an RTF control word. The second dialog, filled
  // from the same setup, shows that it survives the way there and back.
  EXPECT_NE(s.Notes().find("\\protect"), std::string::npos);
  // Unprotect frees the text again.
  Dialog e(s);
  QTextCursor all(e.dlg.txtNotes->document());
  all.select(QTextCursor::Document);
  e.dlg.txtNotes->setTextCursor(all);
  EXPECT_TRUE(e.dlg.txtNotes->RangeProtected(0, 4));
  e.dlg.cmdProtect_Click(1);
  EXPECT_FALSE(e.dlg.txtNotes->RangeProtected(0, 15));
}

TEST(frmFreqList, EditShowsTheDialogAndReportsTheResult) {
  clsSetup s;
  // Edit blocks in the dialog's own event loop, so the answer is queued beforehand. The zero timer
  // fires inside that loop, when the dialog is the active modal widget, and clicks for the user.
  auto answer = [](bool ok) {
    QTimer::singleShot(0, [ok] {
      auto* dialog = dynamic_cast<frmFreqList*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      // Before OK a value is changed, so that the setup has something to be marked changed for.
      if (ok) dialog->cmbBerIntegration->setCurrentText("1");
      (ok ? dialog->cmdOK : dialog->cmdCancel)->click();
    });
  };
  answer(false);
  EXPECT_FALSE(s.Edit());
  EXPECT_FALSE(s.Dirty());
  answer(true);
  EXPECT_TRUE(s.Edit());
  EXPECT_EQ(s.BerSamples(), 1);
  EXPECT_TRUE(s.Dirty()) << "Edit itself neither saves nor clears the changed flag";
}

TEST(frmFreqList, ASecondPressOnTheSelectedRowOpensItsCell) {
  clsSetup s;
  s.setListSize(2);
  s.setFrequency(1, 213);
  s.setFrequency(2, 474);
  Dialog d(s);
  process::SetupListTable* l = d.dlg.lstChannels;
  d.Front(l);
  // The cell's rectangle is in viewport coordinates, and the viewport is also the widget that
  // receives an item view's mouse events, so the click goes there.
  auto press = [&](int row, int column) {
    const QRect cell = l->visualRect(l->model()->index(row, column));
    QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    // The editor opens once the press cannot be the first half of a double click.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
  };
  press(1, 1);
  EXPECT_EQ(l->SelectedRow(), 1);
  EXPECT_FALSE(l->EditorOpen()) << "a press on another row only selects it";
  press(1, 1);
  EXPECT_TRUE(l->EditorOpen());
  EXPECT_EQ(l->EditorColumn(), 1);
  press(0, 0);
  EXPECT_FALSE(l->EditorOpen()) << "a press on another row closes the editor";
  EXPECT_EQ(l->SelectedRow(), 0);
  // Space on a channel opens its cell as well.
  l->setFocus();
  QTest::keyClick(l, Qt::Key_Space);
  EXPECT_TRUE(l->EditorOpen());
  QTest::keyClick(d.Editor(l), Qt::Key_Escape);

  // The display and save columns never open an editor.
  process::SetupListTable* p = d.dlg.lstParameters;
  d.Front(p);
  p->SelectRow(20);
  // The row is selected and current already, the state in which a press on a text cell would open
  // its editor.
  p->setCurrentCell(20, PC_DISPLAY);
  const QRect cell = p->visualRect(p->model()->index(20, PC_SAVE));
  // The press lands just inside the right edge of the cell, away from the check box, so it meets
  // the cell itself.
  QTest::mouseClick(p->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(cell.right() - 2, cell.center().y()));
  QTest::qWait(QApplication::doubleClickInterval() + 100);
  EXPECT_FALSE(p->EditorOpen());
}

TEST(frmFreqList, EnterInTheNotesStartsALineAndEscapeCancels) {
  clsSetup s;
  Dialog d(s);
  d.dlg.sstSetup->setCurrentIndex(4);
  d.dlg.txtNotes->setFocus();
  QTest::keyClick(d.dlg.txtNotes, Qt::Key_A);
  QTest::keyClick(d.dlg.txtNotes, Qt::Key_Return);
  EXPECT_TRUE(d.dlg.isVisible());
  EXPECT_EQ(d.dlg.Tag, "");
  EXPECT_EQ(d.dlg.txtNotes->document()->blockCount(), 2);
  // Return in a dialog normally presses its default button. OK gives up that role while the notes
  // have the focus and takes it back when the focus leaves them.
  EXPECT_FALSE(d.dlg.cmdOK->isDefault());
  d.dlg.chkShow[0]->setFocus();
  EXPECT_TRUE(d.dlg.cmdOK->isDefault());
  QTest::keyClick(&d.dlg, Qt::Key_Escape);
  EXPECT_EQ(d.dlg.Tag, "Cancel");
  EXPECT_FALSE(d.dlg.isVisible());
}

// The list goes before its headings (the page that holds both deletes the list first, say):
// the headings' filter, on the list and its viewport while the list is destroyed, and a
// layout of the headings afterwards touch nothing of the list that has gone.
TEST(SetupListHeadings, AListClosedBeforeItsHeadingsLeavesThemStanding) {
  QWidget page;
  auto* table = new process::SetupListTable(process::SetupListTable::GROUP_CHANNELS, &page);
  auto* headings = new process::SetupListHeadings(table, {Q("Channel"), Q("Frequency"), Q("Symbol Rate")}, true, &page);
  table->AddRow({Q("a"), Q("474.0000000"), Q("6.9000000")});
  headings->setGeometry(0, 0, 300, headings->height());
  table->setGeometry(0, headings->height(), 300, 200);
  page.show();
  QApplication::processEvents();
  const int left = headings->Heading(1)->x();
  // Making column 0 wider by 30 has to shift the second heading by the same 30, without a call to
  // the headings.
  table->setColumnWidth(0, table->columnWidth(0) + 30);
  EXPECT_EQ(headings->Heading(1)->x(), left + 30) << "the headings follow the columns";
  // Deleting a child by hand removes it from its parent, so the page does not delete it again. The
  // headings stay with the page.
  delete table;
  // The new width, 320 where it was 300, makes the headings lay themselves out again, now without
  // a list to take the column widths from.
  headings->resize(320, headings->height());
  QApplication::processEvents();
  EXPECT_EQ(headings->Heading(1)->text(), "Frequency");
  EXPECT_EQ(headings->Heading(1)->x(), left + 30) << "laid out as the list last stood";
}

TEST(SetupListTable, AChoiceColumnTakesAMouseChoiceAtOnce) {
  // The priority column of the DVB-T family's channel list.
  process::SetupListTable t(process::SetupListTable::GROUP_CHANNELS);
  t.SetColumnEditor(1, process::SetupListTable::EDIT_TEXT, process::KF_DECIMAL);
  t.SetColumnEditor(2, process::SetupListTable::EDIT_CHOICE, process::KF_ANY, {Q("High"), Q("Low")});
  // Supplies the third column's text when the placeholder becomes a channel; the last step of the
  // test uses it.
  t.NewChannelThirdText = [] { return Q("High"); };
  t.AddRow({Q("a"), Q("474.0000000"), Q("High")});
  t.AddRow({Q("-"), Q("-"), Q("-")});
  t.show();
  t.PositionCaptionEditor(2, 0);
  auto* combo = qobject_cast<QComboBox*>(t.Editor());
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->currentText(), "High");
  combo->setCurrentIndex(1);
  // Qt emits activated for a choice by the user, not for setCurrentIndex, so the signal is sent by
  // hand to stand for the mouse click.
  emit combo->activated(1);
  QApplication::processEvents();
  EXPECT_FALSE(t.EditorOpen());
  EXPECT_EQ(t.Text(0, 2), "Low");
  // The placeholder opens with no entry chosen; leaving it so changes nothing.
  t.PositionCaptionEditor(2, 1);
  combo = qobject_cast<QComboBox*>(t.Editor());
  ASSERT_NE(combo, nullptr);
  // The dash is not among the choices, so the box opens with index -1. Committing that must not
  // replace the dash with the first choice.
  EXPECT_EQ(combo->currentIndex(), -1);
  t.CommitEditor();
  EXPECT_EQ(t.Text(1, 2), "-");
  EXPECT_EQ(t.RowCount(), 2);
  // A frequency typed into the placeholder makes a channel with the default priority.
  t.PositionCaptionEditor(1, 1);
  qobject_cast<QLineEdit*>(t.Editor())->setText(Q("500"));
  t.CommitEditor();
  EXPECT_EQ(t.RowCount(), 3);
  // The commit filled the dash in column 2 with the text from NewChannelThirdText and added a new
  // placeholder as the third row.
  EXPECT_EQ(t.Text(1, 2), "High");
}

// Not a check: renders every page once so that a developer can look at the layout
// (VELMAR_DIALOG_SHOTS names a folder for the pictures).
TEST(frmFreqList, RendersEveryPage) {
  clsSetup s;
  s.setListSize(2);
  s.setFrequency(1, 213);
  s.setUserField(1, "My Station");
  s.setSymbolRate(1, 10.7622378);
  s.setFrequency(2, 474);
  s.setUserField(2, "Second");
  s.setSymbolRate(2, 5.3605370);
  Dialog d(s);
  // The result is empty when the variable is not set, and then the pages are rendered without
  // being saved.
  const QByteArray folder = qgetenv("VELMAR_DIALOG_SHOTS");
  for (int page = 0; page < 6; ++page) {
    d.dlg.sstSetup->setCurrentIndex(page);
    // The page just brought to the front needs its pending layout and show events handled before
    // it is grabbed.
    QApplication::processEvents();
    const QPixmap shot = d.dlg.grab();
    EXPECT_GT(shot.width(), 300);
    // The pictures are named page0.png to page5.png. The folder has to exist already, as
    // QPixmap::save does not create one.
    if (!folder.isEmpty()) shot.save(QString::fromUtf8(folder) + QStringLiteral("/page%1.png").arg(page));
  }
}

}  // namespace
