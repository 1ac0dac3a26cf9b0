// The Ax results file that IMeasure.Save writes in each save mode, with "," and ";" as
// list separator, read back by Python's csv module; its static-settings lines exactly.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CsvRead.h"
#include "SetupTestSupport.h"
#include "platform/win/Locale.h"
#include "process/Ax/AxResults.h"
#include "process/Ax/clsSetup.h"

using namespace vel;
using namespace vel::process::ax;
using setuptest::ReadBytes;
using setuptest::Join;
using setuptest::Rows;
using setuptest::TempDir;

namespace {

// Reaches the results table, which only Measure writes otherwise.
class ResultsSetup : public clsSetup {
 public:
  // Writes all three parts of the cell, so a prefix or postfix left from an earlier call does not
  // survive.
  void SetCell(int16_t type, int32_t row, const std::string& prefix, const std::string& value,
               const std::string& postfix = {}) {
    mobjResults.SetText(rfPrefix, type, row, prefix);
    mobjResults.SetText(rfValue, type, row, value);
    mobjResults.SetText(rfPostfix, type, row, postfix);
  }
  // IMeasure.Save (the object's own Save is the setup file's).
  bool Save(const std::string& file, ResultSaveModes mode, bool freqAxisIsX, int32_t lastFreq) {
    // The base class has to be named: a plain Save would find this very method and call itself
    // without end.
    return IMeasure::Save(file, mode, freqAxisIsX, lastFreq);
  }
};

// Two channels; the file saves the fixed columns, the status and the BER.
void SmallSetup(ResultsSetup& s) {
  s.setListSize(2);
  // Quotes and a comma inside the text show whether fields are escaped, also when the comma is the
  // list separator.
  s.setUserField(1, "Ch \"S21\", Ost");
  s.setFrequency(1, 306);
  s.setSymbolRate(1, 6.9);
  s.setUserField(2, "");
  s.setFrequency(2, 858.25);
  s.setSymbolRate(2, 5.0569);
  for (int16_t t = MP_TIMESTAMP; t <= MP_LAST; ++t) s.setParameter(MP_SAVE, t, t == MP_BER);
  // Has to come before the cells are set, because the reset puts every row's status back to
  // "Un-measured".
  s.ResetMeasurement();
  s.SetCell(MP_STATUS, 1, "", "Done");
  s.SetCell(MP_BER, 1, "<", "1.0E-9", "(10/10)");
  s.SetCell(MP_STATUS, 2, "", "Control Error");
  s.SetCell(MP_BER, 2, "---", "");
}

}  // namespace

TEST(AxResultsFile, StaticLinesAreWrittenExactly) {
  TempDir dir;
  const std::string file = dir / "setup.txt";
  ResultsSetup s;
  SmallSetup(s);
  ASSERT_TRUE(s.Save(file, SM_SETUP, false, 2));
  const std::string text = ReadBytes(file);
  // Only the part before the heading row is compared. Texts are quoted, numbers are not, and each
  // line ends with CR LF. The roll-off is stored as 15 and written as 0.15.
  EXPECT_EQ(text.substr(0, text.find("\"User Field\"")),
            "\"Input Route\",\"Receiver (75 ohm)\"\r\n"
            "\"SAW Filter Bandwidth (MHz)\",8\r\n"
            "\"Order of QAM\",64\r\n"
            "\"Rolloff Factor\",0.15\r\n"
            "\"10 MHz Reference\",\"Internal\"\r\n"
            "\"BER Integration (Samples)\",10\r\n"
            "\"Maximum Settling Time (sec)\",10\r\n"
            "\"X Axis is Frequency\",\"False\"\r\n");

  struct Case {
    int16_t type;
    std::function<void(ResultsSetup&)> set;
    std::string line;  // "" for no line
  };
  // Some settings write no line at all: input 3, reference source 2 and the level unit. A
  // bandwidth of 0 is written as the text "Off", whereas an order of 0 stays the number 0.
  const std::vector<Case> cases = {
      {MP_ZIN, [](ResultsSetup& s) { s.setZin(4); }, "\"Input Route\",\"Demod (50 ohm)\""},
      {MP_ZIN, [](ResultsSetup& s) { s.setZin(3); }, ""},
      {MP_SAWBW, [](ResultsSetup& s) { s.setSawBw(0); }, "\"SAW Filter Bandwidth (MHz)\",\"Off\""},
      {MP_ORDEROFQAM, [](ResultsSetup& s) { s.setOrderOfQam(0); }, "\"Order of QAM\",0"},
      {MP_ROLLOFFFACTOR, [](ResultsSetup& s) { s.setRollOffFactor(20); }, "\"Rolloff Factor\",0.2"},
      {MP_LEVELUNIT, [](ResultsSetup& s) { s.setLevelUnit("dBm"); }, ""},
      {MP_REFERENCE, [](ResultsSetup& s) { s.setReferenceSource(2); }, ""},
      {MP_REFERENCE, [](ResultsSetup& s) { s.setReferenceSource(1); }, "\"10 MHz Reference\",\"External\""},
  };
  for (const Case& c : cases) {
    ResultsSetup t;
    // Just one type is marked for saving, so the result is either that type's line or empty, and
    // no other setting can hide a wrong one.
    for (int16_t type = 1; type <= MP_LAST; ++type) t.setParameter(MP_SAVE, type, type == c.type);
    c.set(t);
    const auto lines = ResultsStaticLines(t, ",", true);
    if (c.line.empty())
      EXPECT_TRUE(lines.empty()) << c.type;
    else
      EXPECT_EQ(lines, std::vector<std::string>{c.line}) << c.type;
  }
  // The roll-off in the user's number format.
  ScopedLocaleDecimal comma(",");
  // The comma stays the decimal sign to the end of the test. The separator is passed separately;
  // with ";" the unquoted 0,15 remains one field.
  ResultsSetup t;
  for (int16_t type = 1; type <= MP_LAST; ++type) t.setParameter(MP_SAVE, type, type == MP_ROLLOFFFACTOR);
  EXPECT_EQ(ResultsStaticLines(t, ";", false), std::vector<std::string>{"\"Rolloff Factor\";0,15"});
}

TEST(AxResultsFile, EverySaveModeReadsBackAsCsv) {
  struct Locale {
    std::string decimal, sep;
  };
  TempDir dir;
  setuptest::CsvExpectations csv;
  for (const Locale& loc : {Locale{".", ","}, Locale{",", ";"}}) {
    ScopedLocaleDecimal locale(loc.decimal);
    // The list separator has to follow from the decimal sign, since Save is given none and the
    // expectations below rely on it.
    ASSERT_EQ(GetLocaleInfo(LOCALE_SLIST), loc.sep);
    const std::string& d = loc.decimal;
    // Each locale gets its own file names: the expectations are collected in the loop and checked
    // once after it, so no file may be overwritten before then.
    const std::string at = dir / (loc.sep == "," ? "comma-" : "semicolon-");
    ResultsSetup s;
    SmallSetup(s);
    s.setCaption(MP_BER, "BER \"before\" RS");
    // Holds an empty line in the middle, which must become a row of its own, and a final line
    // break, which must not add one.
    s.SetRunNotes("A\r\n\r\nB\r\n");
    const Rows statics = {{"Input Route", "Receiver (75 ohm)"},
                          {"SAW Filter Bandwidth (MHz)", "8"},
                          {"Order of QAM", "64"},
                          {"Rolloff Factor", "0" + d + "15"},
                          {"10 MHz Reference", "Internal"},
                          {"BER Integration (Samples)", "10"},
                          {"Maximum Settling Time (sec)", "10"}};
    auto withAxis = [&](const char* x) { return Join(statics, {{"X Axis is Frequency", x}}); };
    // Every row ends with a separator, which csv reads as one more empty field.
    const Rows heading = {{"User Field", "Center Frequency (MHz)", "Symbol Rate (MSymb/s)", "", "Status", "", "",
                           "BER \"before\" RS", "", ""}};
    const Rows row1 = {{"Ch \"S21\", Ost", "306" + d + "0000000", "6" + d + "900", "", "Done", "", "<", "1.0E-9",
                        "(10/10)", ""}};
    const Rows row2 = {{"", "858" + d + "2500000", "5" + d + "057", "", "Control Error", "", "---", "", "", ""}};
    const Rows notes = {{"A"}, {""}, {"B"}};

    // Successive calls add to the same file until SM_CLOSE ends it. SM_SETUP writes the static
    // lines and the heading, SM_MEASUREMENT the rows. The frequency axis flag changes only its own
    // line here.
    const std::string run = at + "run.csv";
    ASSERT_TRUE(s.Save(run, SM_SETUP, true, 2));
    ASSERT_TRUE(s.Save(run, SM_MEASUREMENT, true, 2));
    ASSERT_TRUE(s.Save(run, SM_NOTES, false, 2));
    ASSERT_TRUE(s.Save(run, SM_CLOSE, false, 2));
    csv.Expect(run, loc.sep, Join(Join(Join(withAxis("True"), heading), Join(row1, row2)), notes));

    const std::string snap = at + "snap.csv";
    ASSERT_TRUE(s.Save(snap, SM_ALL, false, 2));
    ASSERT_TRUE(s.Save(snap, SM_CLOSE, false, 2));
    csv.Expect(snap, loc.sep, Join(Join(Join(withAxis("False"), heading), Join(row1, row2)), notes));

    // SM_ALL with frequency as the X axis turns the table: one row per parameter and three fields
    // per channel, so 1 + 2 x 3 + 1 = 8 fields. Notes made up of blanks add no row.
    const std::string across = at + "across.csv";
    s.SetRunNotes("  ");
    ASSERT_TRUE(s.Save(across, SM_ALL, true, 2));
    ASSERT_TRUE(s.Save(across, SM_CLOSE, true, 2));
    csv.Expect(across, loc.sep,
           Join(withAxis("True"),
                {{"User Field", "", "Ch \"S21\", Ost", "", "", "", "", ""},
                 {"Center Frequency (MHz)", "", "306" + d + "0000000", "", "", "858" + d + "2500000", "", ""},
                 {"Symbol Rate (MSymb/s)", "", "6" + d + "900", "", "", "5" + d + "057", "", ""},
                 {"Status", "", "Done", "", "", "Control Error", "", ""},
                 {"BER \"before\" RS", "<", "1.0E-9", "(10/10)", "---", "", "", ""}}));

    const std::string bare = at + "bare.csv";
    // With 0 as the last channel no row is written; the next call adds the first one. There is no
    // heading, because SM_SETUP was not called for this file.
    ASSERT_TRUE(s.Save(bare, SM_MEASUREMENT, false, 0));
    ASSERT_TRUE(s.Save(bare, SM_MEASUREMENT, false, 1));
    ASSERT_TRUE(s.Save(bare, SM_CLOSE, false, 1));
    // Closing a file that is already closed succeeds and leaves it unchanged.
    EXPECT_TRUE(s.Save(bare, SM_CLOSE, false, 1));
    csv.Expect(bare, loc.sep, row1);
  }
  csv.Check();
}

TEST(AxResultsFile, LongNotesKeepEveryLine) {
  // A line break far beyond 32,767 characters.
  TempDir dir;
  ResultsSetup s;
  SmallSetup(s);
  const std::string first(40000, 'a');
  s.SetRunNotes(first + "\r\nlast");
  const std::string file = dir / "notes.csv";
  ASSERT_TRUE(s.Save(file, SM_NOTES, false, 0));
  ASSERT_TRUE(s.Save(file, SM_CLOSE, false, 0));
  // Note lines are quoted and, unlike the table's rows, have no separator at the end.
  EXPECT_EQ(ReadBytes(file), "\"" + first + "\"\r\n\"last\"\r\n");
}
