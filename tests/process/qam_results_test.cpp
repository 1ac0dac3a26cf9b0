// The results table and results file of the J.83 QAM families: the fixed cells of a reset
// row, the static-settings lines (order of QAM, roll-off quoted in the user's locale, the
// equaliser as a number), every save mode read back by Python's csv module under "," and
// ";", and the box of a results file that cannot be written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CsvRead.h"
#include "MsgBoxRecorder.h"
#include "SetupTestSupport.h"
#include "platform/win/Locale.h"
#include "process/Dx/DxFamily.h"
#include "process/Dx/clsSetup.h"
#include "process/Ex/ExFamily.h"
#include "process/Ex/clsSetup.h"
#include "process/core/ResultsFile.h"
#include "process/core/ResultsTable.h"
#include "process/qam/QamResults.h"
#include "process/qam/QamSetupModel.h"

using namespace vel;
using namespace vel::process::qam;
using vel::process::ex::ExFamily;
using setuptest::Join;
using setuptest::Rows;
using setuptest::TempDir;

namespace {

// The setup with its results table and results file, as IMeasure reaches them.
class ResultsSetup : public QamSetupModel {
 public:
  // Without an argument the model takes the Ex family, so tests that name no family see its
  // defaults, such as a roll-off of 18.
  explicit ResultsSetup(const QamFamily& family = ExFamily()) : QamSetupModel(family) {}
  // The table is cleared and then calls back for the rows it resets, and FillResultRow writes
  // their fixed cells from the model. With the default item 0, both rows of a two-channel list
  // come back filled.
  void ResetMeasurement(int32_t lngItem = 0) {
    mTable.Reset(ListSize(), lngItem, [this](int32_t row) { FillResultRow(*this, mTable, row); });
  }
  std::string Result(ResultFields f, int16_t type, int32_t row) { return mTable.Text(f, type, row); }
  // The postfix is left as the reset made it, which is why the level's third column is empty in
  // the expected files.
  void SetCell(int16_t type, int32_t row, const std::string& prefix, const std::string& value) {
    mTable.SetText(rfPrefix, type, row, prefix);
    mTable.SetText(rfValue, type, row, value);
  }
  // The static lines are handed over as a callable because their text depends on the separator the
  // writer passes in. It captures the arguments by reference, which holds because it is used while
  // this call runs. The family's LibraryTitle ends up as the caption of the box shown when the
  // file cannot be written.
  bool Save(const std::string& file, ResultSaveModes mode, bool freqAxisIsX, int32_t lastFreq) {
    return process::SaveResults(
        mFile, file, mode, freqAxisIsX, lastFreq, process::SetupResultsLayout(*this, mTable),
        [&](const std::string& sep) { return ResultsStaticLines(*this, sep, freqAxisIsX); }, RunNotes(),
        Family().LibraryTitle);
  }

 private:
  process::ResultsTable mTable{MP_FIRSTFIXED, MP_LAST};
  // One object serves all Save calls of a setup, so a sequence such as SM_SETUP, SM_MEASUREMENT,
  // SM_NOTES, SM_CLOSE works on the same results file.
  process::ResultsFile mFile;
};

// A family's own setup object, its cells set as a measurement sets them.
template <class Setup>
class PluginSetup : public Setup {
 public:
  // The signature matches ResultsSetup::SetCell so that SmallSetup can fill either class. The base
  // depends on the template parameter, so mobjResults has to be reached through this->.
  void SetCell(int16_t type, int32_t row, const std::string& prefix, const std::string& value) {
    this->mobjResults.SetText(rfPrefix, type, row, prefix);
    this->mobjResults.SetText(rfValue, type, row, value);
  }
};

// Two channels; the file saves the fixed columns, the status and the RF level.
template <class S>
void SmallSetup(S& s) {
  // The list must have its second row before anything is set on channel 2. That channel has an
  // empty user field and a frequency below 1 MHz, the two edge cases of the fixed columns.
  s.setListSize(2);
  s.setUserField(1, "Ch \"21\", Hub");
  s.setFrequency(1, 474);
  s.setSymbolRate(1, 5.360537);
  s.setUserField(2, "");
  s.setFrequency(2, 0.5);
  s.setSymbolRate(2, 5.056941);
  // From MP_TIMESTAMP on, the RF level alone keeps its save flag. Types below it, the static
  // settings among them, keep the flags of a new setup.
  for (int16_t t = MP_TIMESTAMP; t <= MP_LAST; ++t) s.setParameter(MP_SAVE, t, t == MP_RFLEV);
  // The reset copies the user field, frequency and symbol rate into the table, so it has to follow
  // the settings. It also writes "Un-measured" into the status, so it has to come before the cells
  // below.
  s.ResetMeasurement();
  s.SetCell(MP_STATUS, 1, "", "Done");
  s.SetCell(MP_RFLEV, 1, "<", "-61.5");
  // A prefix without a value, as for a level that could not be read: the file must keep the "---"
  // and leave the value field empty.
  s.SetCell(MP_RFLEV, 2, "---", "");
}

}  // namespace

TEST(QamResultsTable, ResetFillsUserFieldFrequencySymbolRateAndStatus) {
  ResultsSetup s;
  SmallSetup(s);
  EXPECT_EQ(s.Result(rfValue, MP_USERFIELD, 1), "Ch \"21\", Hub");
  // Seven decimals and no zero before the separator: 0.5 becomes ".5000000".
  EXPECT_EQ(s.Result(rfValue, MP_FREQUENCY, 2), ".5000000");
  EXPECT_EQ(s.Result(rfValue, MP_SYMBOLRATE, 1), "5.3605370");
  EXPECT_EQ(s.Result(rfValue, MP_STATUS, 2), "Un-measured");
  EXPECT_EQ(s.Result(rfPrefix, MP_SYMBOLRATE, 1), "");
  ScopedLocaleDecimal comma(",");
  // Cells hold finished text, so the new decimal separator shows after another reset has formatted
  // the numbers again.
  s.ResetMeasurement();
  EXPECT_EQ(s.Result(rfValue, MP_FREQUENCY, 1), "474,0000000");
  EXPECT_EQ(s.Result(rfValue, MP_SYMBOLRATE, 2), "5,0569410");
}

TEST(QamResultsFile, StaticLinesOfTheQamSettings) {
  ResultsSetup s;
  // The whole vector is compared, which fixes the order of the lines as well as their text.
  // Numbers stand bare, while texts and the roll-off are quoted; the stored 18 is written as the
  // fraction "0.18".
  EXPECT_EQ(ResultsStaticLines(s, ",", false),
            (std::vector<std::string>{"\"Input Route\",\"Receiver (75 ohm)\"", "\"SAW Filter Bandwidth (MHz)\",8",
                                      "\"Order of QAM\",64", "\"Rolloff Factor\",\"0.18\"",
                                      "\"10 MHz Reference\",\"Internal\"", "\"Equalizer\",1",
                                      "\"BER Integration (Samples)\",10", "\"Auto SAW BW for shoulder\",\"On\"",
                                      "\"Maximum Settling Time (sec)\",10", "\"X Axis is Frequency\",\"False\""}));
  struct Case {
    std::function<void(ResultsSetup&)> set;
    int16_t type;
    std::string line;
  };
  // Each case saves a single type and changes one setting. An empty line means that nothing may be
  // written: an input route of 0, a reference source of 3 and the level unit give no line.
  const std::vector<Case> cases = {
      {[](ResultsSetup& s) { s.setZin(4); }, MP_ZIN, "\"Input Route\";\"Demod (50 ohm)\""},
      {[](ResultsSetup& s) { s.setZin(0); }, MP_ZIN, ""},
      {[](ResultsSetup& s) { s.setSawBw(0); }, MP_SAWBW, "\"SAW Filter Bandwidth (MHz)\";\"Off\""},
      {[](ResultsSetup& s) { s.setOrderOfQam(256); }, MP_ORDEROFQAM, "\"Order of QAM\";256"},
      {[](ResultsSetup& s) { s.setRollOffFactor(12); }, MP_ROLLOFFFACTOR, "\"Rolloff Factor\";\"0,12\""},
      {[](ResultsSetup& s) { s.setEqualizerState(2); }, MP_EQUALIZER, "\"Equalizer\";2"},
      {[](ResultsSetup& s) { s.setReferenceSource(3); }, MP_REFERENCE, ""},
      {[](ResultsSetup& s) { s.setLevelUnit("dBmV"); }, MP_LEVELUNIT, ""},
  };
  // The decimal comma turns a roll-off of 12 into "0,12".
  ScopedLocaleDecimal comma(",");
  for (const Case& c : cases) {
    ResultsSetup t;
    // The loop starts at 1 to switch off the static types too. The X axis line, present in the
    // full list above, is then gone as well, although the axis argument is true.
    for (int16_t type = 1; type <= MP_LAST; ++type) t.setParameter(MP_SAVE, type, type == c.type);
    c.set(t);
    const auto lines = ResultsStaticLines(t, ";", true);
    if (c.line.empty())
      EXPECT_TRUE(lines.empty()) << c.type;
    else
      EXPECT_EQ(lines, std::vector<std::string>{c.line}) << c.type;
  }
}

// Every save mode of both families, read back by csv under both separators; a quote in
// a user field is doubled and the roll-off's decimal comma stays inside its field.
TEST(QamResultsFile, EverySaveModeReadsBackAsCsv) {
  struct Locale {
    std::string decimal, sep;
  };
  TempDir dir;
  // Twelve files are registered here, three for each pairing of family and locale. Check runs once
  // after the loops, while the temporary directory still exists.
  setuptest::CsvExpectations csv;
  for (const QamFamily* family : {&ExFamily(), &process::dx::DxFamily()}) {
    for (const Locale& loc : {Locale{".", ","}, Locale{",", ";"}}) {
      ScopedLocaleDecimal locale(loc.decimal);
      const std::string& d = loc.decimal;
      // Family tag and separator go into the name so that no pass writes over the file of another.
      const std::string at = dir / (family->Tag + (loc.sep == "," ? "-comma-" : "-semicolon-"));
      ResultsSetup s(*family);
      SmallSetup(s);
      // The blank line in the middle must survive as an empty row, while the final line break adds
      // none: three rows come back.
      s.SetRunNotes("A\r\n\r\nB\r\n");
      const std::string rof = family == &ExFamily() ? "0" + d + "18" : "0" + d + "15";
      const Rows statics = {{"Input Route", "Receiver (75 ohm)"},
                            {"SAW Filter Bandwidth (MHz)", "8"},
                            {"Order of QAM", "64"},
                            {"Rolloff Factor", rof},
                            {"10 MHz Reference", "Internal"},
                            {"Equalizer", "1"},
                            {"BER Integration (Samples)", "10"},
                            {"Auto SAW BW for shoulder", "On"},
                            {"Maximum Settling Time (sec)", "10"}};
      auto withAxis = [&](const char* x) { return Join(statics, {{"X Axis is Frequency", x}}); };
      // A fixed type takes one column. From the status on, a type takes three, for prefix, value
      // and postfix, with the caption above the value. In row 1 the level gives "<", "-61.5" and
      // an empty postfix; the last empty field follows the final separator.
      const Rows heading = {{"User Field", "Center Frequency (MHz)", "Symbol Rate (MSymb/s)", "", "Status", "", "",
                             "RF Level (dBm)", "", ""}};
      const Rows row1 = {{"Ch \"21\", Hub", "474" + d + "0000000", "5" + d + "3605370", "", "Done", "", "<", "-61.5",
                          "", ""}};
      const Rows row2 = {{"", d + "5000000", "5" + d + "0569410", "", "Un-measured", "", "---", "", "", ""}};
      const Rows notes = {{"A"}, {""}, {"B"}};

      const std::string run = at + "run.csv";
      // A run written in steps. The axis line says "True" as passed with SM_SETUP, and the false
      // given with the notes and the close does not alter it. The channels stay one per row.
      ASSERT_TRUE(s.Save(run, SM_SETUP, true, 2));
      ASSERT_TRUE(s.Save(run, SM_MEASUREMENT, true, 2));
      ASSERT_TRUE(s.Save(run, SM_NOTES, false, 2));
      ASSERT_TRUE(s.Save(run, SM_CLOSE, false, 2));
      csv.Expect(run, loc.sep, Join(Join(Join(withAxis("True"), heading), Join(row1, row2)), notes));

      const std::string snap = at + "snap.csv";
      ASSERT_TRUE(s.Save(snap, SM_SETUP, false, 2));
      // A last channel of 1 ends the table after the first row. The static lines appear once,
      // although SM_ALL writes them by itself too, as the file below shows.
      ASSERT_TRUE(s.Save(snap, SM_ALL, false, 1));
      ASSERT_TRUE(s.Save(snap, SM_CLOSE, false, 2));
      csv.Expect(snap, loc.sep, Join(Join(Join(withAxis("False"), heading), row1), notes));

      const std::string across = at + "across.csv";
      // Notes made of blanks add no row to the file.
      s.SetRunNotes("  ");
      // SM_ALL with frequency as the X axis turns the table: one line per type, three fields per
      // channel. The level line is the caption, then "<", "-61.5", "" for channel 1 and "---", "",
      // "" for channel 2, then the empty field after the last separator.
      ASSERT_TRUE(s.Save(across, SM_ALL, true, 2));
      ASSERT_TRUE(s.Save(across, SM_CLOSE, true, 2));
      csv.Expect(across, loc.sep,
             Join(withAxis("True"),
                  {{"User Field", "", "Ch \"21\", Hub", "", "", "", "", ""},
                   {"Center Frequency (MHz)", "", "474" + d + "0000000", "", "", d + "5000000", "", ""},
                   {"Symbol Rate (MSymb/s)", "", "5" + d + "3605370", "", "", "5" + d + "0569410", "", ""},
                   {"Status", "", "Done", "", "", "Un-measured", "", ""},
                   {"RF Level (dBm)", "<", "-61.5", "", "---", "", "", ""}}));
    }
  }
  csv.Check();
}

TEST(QamResultsFile, AFileThatCannotBeWrittenShowsTheLibrarysBox) {
  TempDir dir;
  for (const QamFamily* family : {&ExFamily(), &process::dx::DxFamily()}) {
    ResultsSetup s(*family);
    s.ResetMeasurement();
    setuptest::MsgBoxRecorder boxes;
    // The folder "missing" is never created, so the file cannot be opened.
    const std::string path = dir / "missing/r.csv";
    EXPECT_FALSE(s.Save(path, SM_MEASUREMENT, false, 1));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, path + "\nPath does not exist.\nPlease verify the correct path was given.");
    EXPECT_EQ(boxes.boxes[0].caption, family->LibraryTitle);
    // Closing after the failed save still succeeds, though no file was opened.
    EXPECT_TRUE(s.Save(path, SM_CLOSE, false, 1));
  }
}

// The plug-ins' own objects write through IMeasure.Save exactly the file above.
TEST(QamResultsFile, EachPluginsSetupWritesTheSameFileThroughIMeasure) {
  TempDir dir;
  // A generic lambda, because the two plug-in setups are unrelated template instances. The
  // reference file comes from ResultsSetup with the same family, filled by the same SmallSetup.
  auto same = [&](auto& plugin, const QamFamily& family) {
    SCOPED_TRACE(family.Tag);
    ResultsSetup s(family);
    SmallSetup(s);
    SmallSetup(plugin);
    plugin.SetRunNotes("A\r\nB");
    s.SetRunNotes("A\r\nB");
    const std::string own = dir / (family.Tag + "-own.csv"), through = dir / (family.Tag + "-plugin.csv");
    // Saving goes through the interface, the way a caller that knows nothing of the concrete class
    // reaches it.
    IMeasure& m = plugin;
    for (ResultSaveModes mode : {SM_SETUP, SM_ALL, SM_CLOSE}) {
      ASSERT_TRUE(s.Save(own, mode, false, 2));
      ASSERT_TRUE(m.Save(through, mode, false, 2));
    }
    EXPECT_EQ(setuptest::ReadBytes(through), setuptest::ReadBytes(own));
    // Two files that both lacked their contents would also be equal, so one known line is looked
    // for.
    EXPECT_NE(setuptest::ReadBytes(own).find("\"Order of QAM\",64"), std::string::npos);
  };
  PluginSetup<process::ex::clsSetup> ex;
  same(ex, ExFamily());
  PluginSetup<process::dx::clsSetup> dx;
  same(dx, process::dx::DxFamily());
}
