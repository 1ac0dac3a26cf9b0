// The Bx results table (reset, fixed cells, bounds) and the results file that IMeasure.Save
// writes in each save mode, with "," and ";" as list separator, read back by Python's csv module.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CsvRead.h"
#include "SetupTestSupport.h"
#include "platform/error/VelError.h"
#include "platform/runtime/Runtime.h"
#include "platform/win/Locale.h"
#include "process/Bx/BxResults.h"
#include "process/Bx/BxSetupModel.h"
#include "process/Bx/clsSetup.h"
#include "process/core/ResultsFile.h"
#include "process/core/ResultsTable.h"

using namespace vel;
using namespace vel::process::bx;
using setuptest::ReadBytes;
using setuptest::TempDir;
using setuptest::Join;
using setuptest::Rows;

namespace {

// Reaches the results table, which only Measure writes otherwise.
class ResultsSetup : public clsSetup {
 public:
  void SetMeasured(int32_t row) { mobjResults.SetMeasured(row, true); }
  void SetCell(int16_t type, int32_t row, const std::string& prefix, const std::string& value,
               const std::string& postfix = {}) {
    mobjResults.SetText(rfPrefix, type, row, prefix);
    mobjResults.SetText(rfValue, type, row, value);
    mobjResults.SetText(rfPostfix, type, row, postfix);
  }
  // IMeasure.Save (the object's own Save is the setup file's).
  bool Save(const std::string& file, ResultSaveModes mode, bool freqAxisIsX, int32_t lastFreq) {
    return IMeasure::Save(file, mode, freqAxisIsX, lastFreq);
  }
};

int32_t ErrorNumber(const std::function<void()>& call) {
  try {
    call();
  } catch (const VelError& e) {
    return e.Number();
  }
  return 0;
}

// Two channels; the file saves the fixed columns, the status and the RF level, and every
// static setting.
void SmallSetup(ResultsSetup& s) {
  s.setListSize(2);
  s.setUserField(1, "Ch \"21\", Mast B");
  s.setFrequency(1, 474);
  s.setPriority(1, 1);
  s.setUserField(2, "");
  s.setFrequency(2, 0.5);
  s.setPriority(2, 0);
  for (int16_t t = MP_TIMESTAMP; t <= MP_LAST; ++t) s.setParameter(MP_SAVE, t, t == MP_RFLEV);
  s.ResetMeasurement();
  s.SetCell(MP_STATUS, 1, "", "Done");
  s.SetCell(MP_RFLEV, 1, "<", "-61.5", "(est.)");
  s.SetCell(MP_STATUS, 2, "", "Control Error");
  s.SetCell(MP_RFLEV, 2, "---", "");
}

// The static-settings lines of SmallSetup (default settings), as csv reads them.
Rows StaticRows(const std::string& xAxis) {
  return {{"Input Route", "Receiver (75 ohm)"},
          {"High Adj, Chan Power Filter", "Off"},
          {"SAW Filter Bandwidth (MHz)", "8"},
          {"Channel Bandwidth (MHz)", "8"},
          {"10 MHz Reference", "Internal"},
          {"BER Integration (Samples)", "10"},
          {"System Optimisation", "Stationary Fast / SFN"},
          {"Auto SAW BW for shoulder", "On"},
          {"Maximum Settling Time (sec)", "10"},
          {"X Axis is Frequency", xAxis}};
}

}  // namespace

TEST(BxResultsTable, ResetFillsTheFixedColumnsAndStatus) {
  ResultsSetup s;
  EXPECT_EQ(ErrorNumber([&] { s.Result(rfValue, MP_STATUS, 1); }), rt::SubscriptOutOfRange);
  SmallSetup(s);
  s.ResetMeasurement();
  EXPECT_EQ(s.Result(rfValue, MP_USERFIELD, 1), "Ch \"21\", Mast B");
  EXPECT_EQ(s.Result(rfValue, MP_FREQUENCY, 1), "474.0000000");
  EXPECT_EQ(s.Result(rfValue, MP_PRIORITY, 1), "High");
  EXPECT_EQ(s.Result(rfValue, MP_FREQUENCY, 2), ".5000000");
  EXPECT_EQ(s.Result(rfValue, MP_PRIORITY, 2), "Low");
  EXPECT_EQ(s.Result(rfValue, MP_STATUS, 2), "Un-measured");
  EXPECT_EQ(s.Result(rfPrefix, MP_PRIORITY, 1), "");
  EXPECT_EQ(s.Result(rfValue, MP_RFLEV, 1), "");
  EXPECT_FALSE(s.Measured(1));
  // Types 11 and 60 and rows outside the list have no cell.
  for (auto [type, row] : std::vector<std::pair<int16_t, int32_t>>{{11, 1}, {60, 1}, {MP_STATUS, 3}, {MP_STATUS, 0}})
    EXPECT_EQ(ErrorNumber([&] { s.Result(rfValue, type, row); }), rt::SubscriptOutOfRange) << type << " " << row;
  // A priority other than High reads Low.
  s.setPriority(1, 5);
  s.ResetMeasurement(1);
  EXPECT_EQ(s.Result(rfValue, MP_PRIORITY, 1), "Low");

  ScopedLocaleDecimal comma(",");
  s.ResetMeasurement();
  EXPECT_EQ(s.Result(rfValue, MP_FREQUENCY, 1), "474,0000000");
}

TEST(BxResultsTable, SingleRowResetKeepsTheOtherRowsUntilTheListSizeChanges) {
  ResultsSetup s;
  s.setListSize(10);
  s.ResetMeasurement();
  for (int32_t r = 1; r <= 10; ++r) {
    s.SetMeasured(r);
    s.SetCell(MP_STATUS, r, "", "Done");
  }
  s.ResetMeasurement(3);
  EXPECT_FALSE(s.Measured(3));
  EXPECT_EQ(s.Result(rfValue, MP_STATUS, 3), "Un-measured");
  EXPECT_TRUE(s.Measured(2));
  EXPECT_EQ(s.Result(rfValue, MP_STATUS, 4), "Done");
  s.ResetMeasurement(99);  // beyond the table: nothing, and no error
  EXPECT_TRUE(s.Measured(2));
  s.setListSize(11);
  s.ResetMeasurement(3);  // the size changed: every row is reset
  EXPECT_FALSE(s.Measured(2));
  EXPECT_EQ(s.Result(rfValue, MP_STATUS, 11), "Un-measured");
  s.setListSize(0);
  s.ResetMeasurement();
  EXPECT_EQ(s.Result(rfValue, MP_STATUS, 0), "");
}

TEST(BxResultsFile, StaticLinesAreWrittenExactly) {
  TempDir dir;
  const std::string file = dir / "setup.txt";
  ResultsSetup s;
  SmallSetup(s);
  ASSERT_TRUE(s.Save(file, SM_SETUP, false, 2));
  const std::string text = ReadBytes(file);
  EXPECT_EQ(text.substr(0, text.find("\"User Field\"")),
            "\"Input Route\",\"Receiver (75 ohm)\"\r\n"
            "\"High Adj, Chan Power Filter\",\"Off\"\r\n"
            "\"SAW Filter Bandwidth (MHz)\",8\r\n"
            "\"Channel Bandwidth (MHz)\",8\r\n"
            "\"10 MHz Reference\",\"Internal\"\r\n"
            "\"BER Integration (Samples)\",10\r\n"
            "\"System Optimisation\",\"Stationary Fast / SFN\"\r\n"
            "\"Auto SAW BW for shoulder\",\"On\"\r\n"
            "\"Maximum Settling Time (sec)\",10\r\n"
            "\"X Axis is Frequency\",\"False\"\r\n");

  // Each value of each setting; a value without a text writes no line.
  struct Case {
    int16_t type;
    std::function<void(ResultsSetup&)> set;
    std::string line;  // "" for no line
  };
  const std::vector<Case> cases = {
      {MP_ZIN, [](ResultsSetup& s) { s.setZin(2); }, "\"Input Route\",\"Receiver\""},
      {MP_ZIN, [](ResultsSetup& s) { s.setZin(4); }, "\"Input Route\",\"Demod (50 ohm)\""},
      {MP_ZIN, [](ResultsSetup& s) { s.setZin(50); }, "\"Input Route\",\"Receiver (50 ohm)\""},
      {MP_ZIN, [](ResultsSetup& s) { s.setZin(128); }, "\"Input Route\",\"IF\""},
      {MP_ZIN, [](ResultsSetup& s) { s.setZin(3); }, ""},
      {MP_HIACP, [](ResultsSetup& s) { s.setHiACP(1); }, "\"High Adj, Chan Power Filter\",\"On\""},
      {MP_HIACP, [](ResultsSetup& s) { s.setHiACP(2); }, ""},
      {MP_SAWBW, [](ResultsSetup& s) { s.setSawBw(0); }, "\"SAW Filter Bandwidth (MHz)\",\"Off\""},
      {MP_SAWBW, [](ResultsSetup& s) { s.setSawBw(6); }, "\"SAW Filter Bandwidth (MHz)\",6"},
      {MP_CHANBW, [](ResultsSetup& s) { s.setChanBw(7); }, "\"Channel Bandwidth (MHz)\",7"},
      {MP_LEVELUNIT, [](ResultsSetup& s) { s.setLevelUnit("dBmV"); }, ""},
      {MP_REFERENCE, [](ResultsSetup& s) { s.setReferenceSource(1); }, "\"10 MHz Reference\",\"External\""},
      {MP_REFERENCE, [](ResultsSetup& s) { s.setReferenceSource(2); }, ""},
      {MP_BERSAMPLES, [](ResultsSetup& s) { s.setBerSamples(1000); }, "\"BER Integration (Samples)\",1000"},
      {MP_SYSTOPT, [](ResultsSetup& s) { s.setSystOpt(0); }, "\"System Optimisation\",\"Mobile\""},
      {MP_SYSTOPT, [](ResultsSetup& s) { s.setSystOpt(2); }, "\"System Optimisation\",\"Stationary Slow / High Noise\""},
      {MP_SYSTOPT, [](ResultsSetup& s) { s.setSystOpt(3); }, "\"System Optimisation\",\"Stationary Slow / Laboratory\""},
      {MP_SYSTOPT, [](ResultsSetup& s) { s.setSystOpt(4); }, ""},
      {MP_AUTOSAW, [](ResultsSetup& s) { s.setAutoShoulderSAW(0); }, "\"Auto SAW BW for shoulder\",\"Off\""},
      {MP_MAXSETTLINGTIME, [](ResultsSetup& s) { s.setMaxSettlingTime(300); }, "\"Maximum Settling Time (sec)\",300"},
  };
  for (const Case& c : cases) {
    ResultsSetup t;
    for (int16_t type = 1; type <= MP_LAST; ++type) t.setParameter(MP_SAVE, type, type == c.type);
    c.set(t);
    const auto lines = ResultsStaticLines(t, ",", true);
    if (c.line.empty())
      EXPECT_TRUE(lines.empty()) << c.type;
    else
      EXPECT_EQ(lines, std::vector<std::string>{c.line}) << c.type;
  }
  // The display order decides the order of the lines; the X axis follows the call.
  ResultsSetup t;
  t.setOrder(1, MP_XAXIS);
  t.setOrder(11, MP_ZIN);
  const auto lines = ResultsStaticLines(t, ";", true);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines.front(), "\"X Axis is Frequency\";\"True\"");
  EXPECT_EQ(lines.back(), "\"Input Route\";\"Receiver (75 ohm)\"");
}

// Every save mode, read back by csv under both separators: the fields line up with the
// heading, the comma in a caption or a user field stays inside its field.
TEST(BxResultsFile, EverySaveModeReadsBackAsCsv) {
  struct Locale {
    std::string decimal, sep;
  };
  TempDir dir;
  setuptest::CsvExpectations csv;
  for (const Locale& loc : {Locale{".", ","}, Locale{",", ";"}}) {
    ScopedLocaleDecimal locale(loc.decimal);
    ASSERT_EQ(GetLocaleInfo(LOCALE_SLIST), loc.sep);
    const std::string& d = loc.decimal;
    const std::string at = dir / (loc.sep == "," ? "comma-" : "semicolon-");
    ResultsSetup s;
    SmallSetup(s);
    s.SetRunNotes("A\r\n\r\nB\r\n");
    // Every row ends with a separator, which csv reads as one more empty field.
    const Rows heading = {{"User Field", "Center Frequency (MHz)", "Priority", "", "Status", "", "", "RF Level (dBm)",
                           "", ""}};
    const Rows row1 = {{"Ch \"21\", Mast B", "474" + d + "0000000", "High", "", "Done", "", "<", "-61.5", "(est.)", ""}};
    const Rows row2 = {{"", d + "5000000", "Low", "", "Control Error", "", "---", "", "", ""}};
    const Rows notes = {{"A"}, {""}, {"B"}};

    // A run: header, two passes, notes, close.
    const std::string run = at + "run.csv";
    ASSERT_TRUE(s.Save(run, SM_SETUP, true, 2));
    ASSERT_TRUE(s.Save(run, SM_MEASUREMENT, true, 2));
    ASSERT_TRUE(s.Save(run, SM_MEASUREMENT, false, 1));
    ASSERT_TRUE(s.Save(run, SM_NOTES, false, 2));
    ASSERT_TRUE(s.Save(run, SM_CLOSE, false, 2));
    csv.Expect(run, loc.sep, Join(Join(Join(Join(StaticRows("True"), heading), row1), Join(row2, row1)), notes));

    // A snapshot with the channels down the file.
    const std::string snap = at + "snap.csv";
    ASSERT_TRUE(s.Save(snap, SM_SETUP, false, 2));
    ASSERT_TRUE(s.Save(snap, SM_ALL, false, 2));
    ASSERT_TRUE(s.Save(snap, SM_CLOSE, false, 2));
    csv.Expect(snap, loc.sep, Join(Join(Join(StaticRows("False"), heading), Join(row1, row2)), notes));

    // A snapshot with the channels across: one line per parameter, no heading; notes of
    // blanks only are left out.
    const std::string across = at + "across.csv";
    s.SetRunNotes("   ");
    ASSERT_TRUE(s.Save(across, SM_ALL, true, 2));
    ASSERT_TRUE(s.Save(across, SM_CLOSE, true, 2));
    csv.Expect(across, loc.sep,
           Join(StaticRows("True"), {{"User Field", "", "Ch \"21\", Mast B", "", "", "", "", ""},
                                     {"Center Frequency (MHz)", "", "474" + d + "0000000", "", "", d + "5000000", "", ""},
                                     {"Priority", "", "High", "", "", "Low", "", ""},
                                     {"Status", "", "Done", "", "", "Control Error", "", ""},
                                     {"RF Level (dBm)", "<", "-61.5", "(est.)", "---", "", "", ""}}));
    // No channel: each parameter line holds its caption alone; empty notes add nothing.
    const std::string none = at + "none.csv";
    s.SetRunNotes("");
    ASSERT_TRUE(s.Save(none, SM_ALL, true, 0));
    ASSERT_TRUE(s.Save(none, SM_NOTES, true, 0));
    EXPECT_TRUE(s.Save(none, SM_CLOSE, true, 0));
    EXPECT_TRUE(s.Save(none, SM_CLOSE, true, 0));  // nothing open: still True
    csv.Expect(none, loc.sep,
           Join(StaticRows("True"), {{"User Field", ""}, {"Center Frequency (MHz)", ""}, {"Priority", ""},
                                     {"Status", ""}, {"RF Level (dBm)", ""}}));

    // Results of a run without its header go to a new file.
    const std::string bare = at + "bare.csv";
    ASSERT_TRUE(s.Save(bare, SM_MEASUREMENT, false, 2));
    ASSERT_TRUE(s.Save(bare, SM_CLOSE, false, 2));
    csv.Expect(bare, loc.sep, Join(row1, row2));
  }
  csv.Check();
}
