// The Cx results table (reset, cells, Measured) and the results file written by
// IMeasure.Save, byte for byte, under a "." and a "," locale.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/error/VelError.h"
#include "platform/win/Locale.h"
#include "platform/win/MessageBox.h"
#include "process/Cx/clsSetup.h"
#include "MeasuringSideSuite.h"
#include "SetupTestSupport.h"

using namespace vel;
using namespace vel::process::cx;
using setuptest::ReadBytes;
using setuptest::TempDir;

namespace {

// Reaches the results table, which only Measure writes otherwise.
class ResultsSetup : public clsSetup {
 public:
  // Writes the three parts of a cell one by one. A postfix that is not given is written as empty,
  // so none from an earlier call stays behind.
  void SetCell(int16_t type, int32_t row, const std::string& prefix, const std::string& value,
               const std::string& postfix = {}) {
    mobjResults.SetText(rfPrefix, type, row, prefix);
    mobjResults.SetText(rfValue, type, row, value);
    mobjResults.SetText(rfPostfix, type, row, postfix);
  }
  void SetMeasured(int32_t row) { mobjResults.SetMeasured(row, true); }
  // IMeasure.Save and IMeasure.Notes (the object's own names are the setup's).
  bool Save(const std::string& file, ResultSaveModes mode, bool freqAxisIsX, int32_t lastFreq) {
    return IMeasure::Save(file, mode, freqAxisIsX, lastFreq);
  }
  void setNotes(const std::string& notes) { IMeasure::setNotes(notes); }
  // The namespace is named on purpose: inside the class the bare name finds this member first, and
  // it would call itself without end. The same goes for ToLocaleDecimal below.
  static std::string CleanResponse(const std::string& s) { return process::CleanResponse(s); }
  static std::string ToLocaleDecimal(const std::string& s) { return process::ToLocaleDecimal(s); }
  using clsSetup::ClearResultCell;
  using clsSetup::LockStateCellsFirstPass;
  using clsSetup::LockStateCellsSecondPass;
  using clsSetup::SetValueCell;
};

// Gives the number of the VelError that the call raises, or 0 when it returns normally. Any other
// exception passes through and fails the test.
int32_t ErrorNumber(const std::function<void()>& call) {
  try {
    call();
  } catch (const VelError& e) {
    return e.Number();
  }
  return 0;
}

// The arguments of one message box call, kept so that a test can compare them afterwards.
struct Box {
  std::string text, caption;
  int buttons;
};

// Two channels; the file saves the user field, frequency, symbol rate, status and RF
// level, and the static settings' lines.
void SmallSetup(ResultsSetup& s) {
  s.setListSize(2);
  s.setUserField(1, "Ch \"7\", east");
  s.setFrequency(1, 473.25);
  s.setSymbolRate(1, 10.7622378);
  s.setUserField(2, "");
  s.setFrequency(2, 0.5);
  s.setSymbolRate(2, 5);
  // Within this range RF level alone is saved. Columns outside it keep the flag they already have.
  for (int16_t t = MP_TIMESTAMP; t <= MP_LAST; ++t) s.setParameter(MP_SAVE, t, t == MP_RFLEV);
  // Several settings are codes that the file turns into something else: reference 1 becomes
  // "External", equalizer 2 "Freeze", notch width 2 the number 10000, and the notch frequency
  // 1750000 is written in MHz as 1.75. Others, such as the SAW bandwidth 6 and the 30 s settling
  // time, are written as they stand.
  s.setZin(75);
  s.setHiACP(0);
  s.setSawBw(6);
  s.setRejFilt(1);
  s.setRejFiltNotchWidth(2);
  s.setRejFiltNotchFreq(1750000);
  s.setReferenceSource(1);
  s.setEqualizerState(2);
  s.setBerSamples(10);
  s.setAutoShoulderSAW(1);
  s.setMaxSettlingTime(30);
  // The reset stands between the settings and the cells. It copies user field, frequency and
  // symbol rate into the rows, so it must follow them; it also empties the measured cells and sets
  // the status to "Un-measured", so cells written before it would be lost.
  s.ResetMeasurement();
  s.SetCell(MP_STATUS, 1, "", "Done");
  s.SetCell(MP_RFLEV, 1, "<", "-61.5");
  s.SetCell(MP_STATUS, 2, "", "Control Error");
  // This cell has a prefix and no value, so the file must still give the empty value a field of
  // its own.
  s.SetCell(MP_RFLEV, 2, "---", "");
}

// Builds the twelve settings lines expected from the values in SmallSetup. Texts are quoted and
// numbers are not; only the separator, the notch frequency's decimal sign and the X axis setting
// differ between callers.
std::string StaticLines(const std::string& sep, const std::string& notch, const std::string& xAxis) {
  const std::string rows[][2] = {
      {"\"Input Route\"", "\"Receiver (75 ohm)\""},
      {"\"High Adj, Chan Power Filter\"", "\"Off\""},
      {"\"SAW Filter Bandwidth (MHz)\"", "6"},
      {"\"Rejection Filter\"", "\"On\""},
      {"\"Rej. Filt. Notch Width\"", "10000"},
      {"\"Rej. Filt. Notch Freq. (MHz)\"", notch},
      {"\"10 MHz Reference\"", "\"External\""},
      {"\"Equalizer\"", "\"Freeze\""},
      {"\"BER Integration (Samples)\"", "10"},
      {"\"Auto SAW BW for shoulder\"", "\"On\""},
      {"\"Maximum Settling Time (sec)\"", "30"},
      {"\"X Axis is Frequency\"", xAxis},
  };
  std::string out;
  // No separator follows the value here, whereas the heading and channel lines do end with one.
  for (const auto& r : rows) out += r[0] + sep + r[1] + "\r\n";
  return out;
}

}  // namespace

TEST(CxResultsTable, ResetFillsTheFixedColumnsAndStatus) {
  ResultsSetup s;
  // Until the first reset the table has no rows, so even row 1 is out of range.
  EXPECT_EQ(ErrorNumber([&] { s.Result(rfValue, MP_STATUS, 1); }), rt::SubscriptOutOfRange);
  EXPECT_EQ(ErrorNumber([&] { s.Measured(1); }), rt::SubscriptOutOfRange);
  SmallSetup(s);
  // SmallSetup has filled status and RF level; this second reset must clear them again, which the
  // checks on "Un-measured" and the empty RF level show.
  s.ResetMeasurement();
  EXPECT_EQ(s.Result(rfValue, MP_USERFIELD, 1), "Ch \"7\", east");
  // Frequencies and symbol rates get seven decimals and no leading zero: 473.25 becomes
  // 473.2500000 and 0.5 becomes .5000000.
  EXPECT_EQ(s.Result(rfValue, MP_FREQUENCY, 1), "473.2500000");
  EXPECT_EQ(s.Result(rfValue, MP_SYMBOLRATE, 1), "10.7622378");
  EXPECT_EQ(s.Result(rfValue, MP_FREQUENCY, 2), ".5000000");
  EXPECT_EQ(s.Result(rfValue, MP_SYMBOLRATE, 2), "5.0000000");
  EXPECT_EQ(s.Result(rfValue, MP_STATUS, 2), "Un-measured");
  EXPECT_EQ(s.Result(rfPrefix, MP_STATUS, 2), "");
  EXPECT_EQ(s.Result(rfValue, MP_RFLEV, 1), "");
  EXPECT_FALSE(s.Measured(1));
  // Each entry has one index out of range and the other two valid, so the error can come from that
  // index alone. With two channels, rows 0 and 3 lie just outside the table.
  for (auto [field, type, row] : std::vector<std::tuple<int, int16_t, int32_t>>{
           {rfValue, 13, 1}, {rfValue, 58, 1}, {rfValue, MP_STATUS, 0}, {rfValue, MP_STATUS, 3}, {3, MP_STATUS, 1}}) {
    EXPECT_EQ(ErrorNumber([&] { s.Result(static_cast<ResultFields>(field), type, row); }),
              rt::SubscriptOutOfRange)
        << field << " " << type << " " << row;
  }
  EXPECT_EQ(ErrorNumber([&] { s.Measured(3); }), rt::SubscriptOutOfRange);

  ScopedLocaleDecimal comma(",");
  // The numbers are turned into text by the reset, so the table is filled again to get the comma.
  s.ResetMeasurement();
  EXPECT_EQ(s.Result(rfValue, MP_FREQUENCY, 1), "473,2500000");
  EXPECT_EQ(s.Result(rfValue, MP_SYMBOLRATE, 1), "10,7622378");
}

TEST(CxResultsTable, SingleRowResetKeepsTheOtherRowsUntilTheListSizeChanges) {
  ResultsSetup s;
  SmallSetup(s);
  s.SetMeasured(1);
  s.SetMeasured(2);
  // Both names change but only row 2 is reset. Row 1 must go on showing the old name, since the
  // table holds a copy taken at the reset and does not look at the settings when read.
  s.setUserField(1, "renamed");
  s.setUserField(2, "renamed too");
  s.ResetMeasurement(2);
  EXPECT_TRUE(s.Measured(1));
  EXPECT_EQ(s.Result(rfValue, MP_STATUS, 1), "Done");
  EXPECT_EQ(s.Result(rfValue, MP_USERFIELD, 1), "Ch \"7\", east");
  EXPECT_FALSE(s.Measured(2));
  EXPECT_EQ(s.Result(rfValue, MP_STATUS, 2), "Un-measured");
  EXPECT_EQ(s.Result(rfPrefix, MP_RFLEV, 2), "");
  EXPECT_EQ(s.Result(rfValue, MP_USERFIELD, 2), "renamed too");

  // A row beyond a kept table is passed over.
  s.ResetMeasurement(5);
  EXPECT_TRUE(s.Measured(1));

  // A grown list rebuilds the table and fills every row, whatever row was asked for.
  s.setListSize(3);
  s.setUserField(1, "renamed");
  s.ResetMeasurement(2);
  EXPECT_EQ(s.Result(rfValue, MP_STATUS, 1), "Un-measured");
  EXPECT_EQ(s.Result(rfValue, MP_USERFIELD, 1), "renamed");
  EXPECT_FALSE(s.Measured(1));
  EXPECT_EQ(s.Result(rfValue, MP_STATUS, 3), "Un-measured");

  s.setListSize(0);
  s.ResetMeasurement(1);
  // An empty list leaves a table with row 0 alone: it can be read and is empty, while row 1 is out
  // of range. With two channels row 0 was refused.
  EXPECT_EQ(s.Result(rfValue, MP_STATUS, 0), "");
  EXPECT_FALSE(s.Measured(0));
  EXPECT_EQ(ErrorNumber([&] { s.Result(rfValue, MP_STATUS, 1); }), rt::SubscriptOutOfRange);

  // No pass is running here, and the abort flag reads false straight after being set.
  s.setAbort(true);
  EXPECT_FALSE(s.Abort());
}

// A run: the header, two passes, the notes, the close; under both locales.
TEST(CxResultsFile, RunFileIsWrittenExactly) {
  struct Case {
    std::string decimal, sep, notch;
  };
  // With a decimal comma the fields are separated by a semicolon, so the separator cannot be
  // mistaken for the decimal sign.
  for (const Case& c : {Case{".", ",", "1.75"}, Case{",", ";", "1,75"}}) {
    ScopedLocaleDecimal locale(c.decimal);
    TempDir dir;
    const std::string file = dir / "run.txt";
    ResultsSetup s;
    SmallSetup(s);
    // These notes make three lines, "A", an empty one and "B". The CR LF at the end does not add a
    // fourth.
    s.setNotes("A\r\n\r\nB\r\n");
    const std::string& p = c.sep;
    // User field, frequency and symbol rate take one field each. Status and RF level take three,
    // for prefix, value and postfix, with the caption over the value, which makes nine fields and
    // a closing separator.
    const std::string heading = "\"User Field\"" + p + "\"Pilot Frequency (MHz)\"" + p + "\"Symbol Rate (MSymb/s)\"" +
                                p + "\"\"" + p + "\"Status\"" + p + "\"\"" + p + "\"\"" + p + "\"RF Level (dBm)\"" +
                                p + "\"\"" + p + "\r\n";
    // Quotes inside the user field are doubled. The level keeps its point under the comma locale
    // too, because a cell's text is written as it was stored.
    const std::string row1 = "\"Ch \"\"7\"\", east\"" + p + "\"473" + c.decimal + "2500000\"" + p + "\"10" + c.decimal +
                             "7622378\"" + p + "\"\"" + p + "\"Done\"" + p + "\"\"" + p + "\"<\"" + p + "\"-61.5\"" +
                             p + "\"\"" + p + "\r\n";
    const std::string row2 = "\"\"" + p + "\"" + c.decimal + "5000000\"" + p + "\"5" + c.decimal + "0000000\"" + p +
                             "\"\"" + p + "\"Control Error\"" + p + "\"\"" + p + "\"---\"" + p + "\"\"" + p + "\"\"" +
                             p + "\r\n";
    // Channels along X still give the heading and a line per channel in a run.
    ASSERT_TRUE(s.Save(file, SM_SETUP, true, 2));
    const std::string header = StaticLines(p, c.notch, "\"True\"") + heading;
    EXPECT_EQ(ReadBytes(file), header);
    // The last argument is the number of channels to write, counted from the first: 2 adds rows 1
    // and 2, 1 adds row 1 again, and 0 adds nothing. The file is read while the run is still open,
    // so each call's lines must have reached it by the time Save returns.
    ASSERT_TRUE(s.Save(file, SM_MEASUREMENT, true, 2));
    ASSERT_TRUE(s.Save(file, SM_MEASUREMENT, false, 1));
    ASSERT_TRUE(s.Save(file, SM_MEASUREMENT, false, 0));
    EXPECT_EQ(ReadBytes(file), header + row1 + row2 + row1);
    ASSERT_TRUE(s.Save(file, SM_NOTES, false, 2));
    ASSERT_TRUE(s.Save(file, SM_CLOSE, false, 2));
    EXPECT_EQ(ReadBytes(file), header + row1 + row2 + row1 + "\"A\"\r\n\"\"\r\n\"B\"\r\n") << c.decimal;
  }
}

// Records of a CSV text as a reader that follows the common rules takes them: fields
// split at `sep` outside quotes, a quoted field's doubled quote read as one, CR LF
// ending a record outside quotes.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text, char sep) {
  // One record is open from the start, and fields are added to the last one.
  std::vector<std::vector<std::string>> records(1);
  std::string field;
  // inQuotes tells whether the reader is between quotes now; quoted remembers that the current
  // field had them, so that "" counts as an empty field and not as no field.
  bool quoted = false, inQuotes = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inQuotes) {
      // The doubled quote has to be tested before the closing one. In "Ch ""7""" the second quote
      // would otherwise end the field after Ch and its blank.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        inQuotes = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      EXPECT_TRUE(field.empty()) << "a quote inside an unquoted field at " << i;
      inQuotes = quoted = true;
    } else if (c == sep) {
      records.back().push_back(field);
      field.clear();
      quoted = false;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      // An empty field without quotes is not counted here. It is what the separator at the end of
      // a table line leaves, so nine fields with a separator after each give nine and not ten.
      if (!field.empty() || quoted) records.back().push_back(field);
      field.clear();
      quoted = false;
      records.emplace_back();
      ++i;
    } else {
      field += c;
    }
  }
  EXPECT_FALSE(inQuotes) << "an open quote at the end";
  // The last CR LF opens a record that nothing follows; without this the count would be one too
  // high.
  if (records.back().empty()) records.pop_back();
  return records;
}

TEST(CxResultsFile, FieldsWithQuotesReadBackWithACsvReader) {
  for (const char* decimal : {".", ","}) {
    ScopedLocaleDecimal locale(decimal);
    const char sep = std::string(decimal) == "," ? ';' : ',';
    TempDir dir;
    const std::string file = dir / "quotes.txt";
    ResultsSetup s;
    SmallSetup(s);
    s.setCaption(MP_STATUS, "Say \"done\"");
    s.setCaption(MP_ZIN, "\"Route\"; in");
    // Parts made of quotes alone are the hardest to read back: one quote is written as four
    // characters, two quotes as six.
    s.SetCell(MP_RFLEV, 1, "\"", "-61.5", "\"\"");
    s.setNotes("He said \"stop\"\r\n\"\"");
    ASSERT_TRUE(s.Save(file, SM_ALL, false, 2));
    const auto records = ReadCsv(ReadBytes(file), sep);
    // Twelve settings lines (0 to 11), the heading (12), two channels (13 and 14) and two lines of
    // notes (15 and 16) make 17.
    ASSERT_GE(records.size(), 17u);
    EXPECT_EQ(records[0], (std::vector<std::string>{"\"Route\"; in", "Receiver (75 ohm)"}));
    const auto& heading = records[12];
    ASSERT_EQ(heading.size(), 9u);
    EXPECT_EQ(heading[4], "Say \"done\"");
    const auto& row1 = records[13];
    ASSERT_EQ(row1.size(), 9u);
    EXPECT_EQ(row1[0], "Ch \"7\", east");
    EXPECT_EQ(row1[6], "\"");
    EXPECT_EQ(row1[7], "-61.5");
    EXPECT_EQ(row1[8], "\"\"");
    EXPECT_EQ(records[15], (std::vector<std::string>{"He said \"stop\""}));
    EXPECT_EQ(records[16], (std::vector<std::string>{"\"\""}));
  }
}

TEST(CxResultsFile, SnapshotLaysTheFileOutEitherWay) {
  TempDir dir;
  const std::string file = dir / "snap.txt";
  ResultsSetup s;
  SmallSetup(s);
  for (int16_t t = MP_USERFIELD; t <= MP_LAST; ++t) s.setParameter(MP_SAVE, t, t == MP_FREQUENCY || t == MP_STATUS);
  for (int16_t t = 1; t <= MP_LASTSTATIC; ++t) s.setParameter(MP_SAVE, t, t == MP_XAXIS || t == MP_ZIN);
  s.setZin(3);  // no text for this route: no line
  // Only CR LF splits the notes. A lone CR or LF stays inside the quoted line, as do the leading
  // blanks.
  s.setNotes("  line\ronly\n");
  ASSERT_TRUE(s.Save(file, SM_SETUP, false, 2));
  // The snapshot starts the file anew: the lines that the setup call has just written do not
  // appear a second time in what is read below.
  ASSERT_TRUE(s.Save(file, SM_ALL, false, 2));
  EXPECT_EQ(ReadBytes(file),
            "\"X Axis is Frequency\",\"False\"\r\n"
            "\"Pilot Frequency (MHz)\",\"\",\"Status\",\"\",\r\n"
            "\"473.2500000\",\"\",\"Done\",\"\",\r\n"
            "\".5000000\",\"\",\"Control Error\",\"\",\r\n"
            "\"  line\ronly\n\"\r\n");
  // Notes of blanks alone are left out of a snapshot.
  s.setNotes("   ");
  // With the channels along X each column becomes a line: its caption, then prefix, value and
  // postfix for every channel. Frequency takes three fields here too, though it takes one in the
  // other layout.
  ASSERT_TRUE(s.Save(file, SM_ALL, true, 2));
  EXPECT_EQ(ReadBytes(file),
            "\"X Axis is Frequency\",\"True\"\r\n"
            "\"Pilot Frequency (MHz)\",\"\",\"473.2500000\",\"\",\"\",\".5000000\",\"\",\r\n"
            "\"Status\",\"\",\"Done\",\"\",\"\",\"Control Error\",\"\",\r\n");
  // Without channels only the captions are left, each with its separator.
  ASSERT_TRUE(s.Save(file, SM_ALL, true, 0));
  EXPECT_EQ(ReadBytes(file), "\"X Axis is Frequency\",\"True\"\r\n\"Pilot Frequency (MHz)\",\r\n\"Status\",\r\n");
  // Blank notes are written when asked for alone.
  ASSERT_TRUE(s.Save(file, SM_NOTES, true, 0));
  // The last seven bytes are the two quotes, the three blanks between them, and CR LF.
  EXPECT_EQ(ReadBytes(file).substr(ReadBytes(file).size() - 7), "\"   \"\r\n");
  EXPECT_TRUE(s.Save(file, SM_CLOSE, true, 0));
  // Closing again, with the file already closed, also succeeds.
  EXPECT_TRUE(s.Save(file, SM_CLOSE, true, 0));
}

TEST(CxResultsFile, FileErrorsAreShownInThePluginsBoxAndGiveFalse) {
  TempDir dir;
  // Declared before the handler, which holds a reference to it, so that it outlives the handler.
  // The handler answers OK at once, and no test waits for a user.
  std::vector<Box> boxes;
  ScopedMessageBoxHandler handler([&](const std::string& text, const std::string& caption, int buttons) {
    boxes.push_back({text, caption, buttons});
    return static_cast<int>(vbOK);
  });
  ResultsSetup s;
  SmallSetup(s);
  // A plain file standing where the path needs a folder. It must give the same message as a folder
  // that does not exist.
  setuptest::WriteBytes(dir / "plain", "x");
  struct Case {
    std::string file, text;
  };
  const Case cases[] = {
      {dir / "missing/run.txt",
       dir / "missing/run.txt" + "\nPath does not exist.\nPlease verify the correct path was given."},
      {dir / "plain/run.txt", dir / "plain/run.txt" + "\nPath does not exist.\nPlease verify the correct path was given."},
      {dir.path(), "Access to " + dir.path() + " was denied."},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so that a count of one proves that this failure showed exactly one
    // box.
    boxes.clear();
    EXPECT_FALSE(s.Save(c.file, SM_SETUP, false, 2)) << c.file;
    ASSERT_EQ(boxes.size(), 1u) << c.file;
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].caption, "VelprocCx");
    EXPECT_EQ(boxes[0].buttons, vbOKOnly);
  }
  // More rows than the table holds: the run-time error's own box.
  boxes.clear();
  EXPECT_FALSE(s.Save(dir / "rows.txt", SM_MEASUREMENT, false, 3));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Error 9\n\nSubscript out of range");
  // Rows before the failing one stay in the file.
  EXPECT_EQ(ReadBytes(dir / "rows.txt").substr(0, 5), "\"Ch \"");

  // A folder that cannot be written (the super-user writes anywhere).
  if (::geteuid() != 0) {
    // Mode 0555 still lets the folder be entered. The path is therefore found and the refusal
    // comes from creating the file, which gives the "denied" message and not the one about the
    // path.
    const std::string locked = dir / "locked";
    std::filesystem::create_directory(locked);
    ::chmod(locked.c_str(), 0555);
    boxes.clear();
    EXPECT_FALSE(s.Save(locked + "/run.txt", SM_SETUP, false, 2));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Access to " + locked + "/run.txt was denied.");
    ::chmod(locked.c_str(), 0755);
  }
  // After a failure a later call starts afresh.
  EXPECT_TRUE(s.Save(dir / "ok.txt", SM_SETUP, false, 2));
  EXPECT_TRUE(s.Save(dir / "ok.txt", SM_CLOSE, false, 2));
}

TEST(CxResultCells, TextHelpers) {
  ResultsSetup s;
  // The response is cut at the opening bracket, and quotes and blanks around the number are
  // dropped. The closing bracket may be missing, as in the next check, but without an opening one
  // the call raises an error.
  EXPECT_EQ(s.CleanResponse("\"1.0E-5 (10/10)\""), "1.0E-5");
  EXPECT_EQ(s.CleanResponse("  2.5E-3(1/10"), "2.5E-3");
  EXPECT_EQ(ErrorNumber([&] { s.CleanResponse("\"1.0E-5\""); }), rt::InvalidProcedureCall);
  EXPECT_EQ(s.ToLocaleDecimal("1.0E-5"), "1.0E-5");
  ScopedLocaleDecimal comma(",");
  EXPECT_EQ(s.ToLocaleDecimal("1.0E-5"), "1,0E-5");
  // Every point is replaced, not just the first, and the text is not checked to be a number.
  EXPECT_EQ(s.ToLocaleDecimal("1.2.3"), "1,2,3");
}

// The measuring side's cells, lock word and waits, as every family runs them.
namespace vel::test {
// Gives the shared suite what differs for this family: the setup class to create and the result
// columns that its tests write and read.
struct CxCells {
  using Setup = clsSetup;
  static constexpr int16_t Value = MP_MER, Value2 = MP_SNR, Ref = MP_REF, Sync = MP_SYNC, Data = MP_DATA,
                           Status = MP_STATUS;
};
// The first argument becomes part of the test names and keeps these tests apart from those of
// another family that runs the same suite.
INSTANTIATE_TYPED_TEST_SUITE_P(Cx, MeasuringSideSuite, ::testing::Types<CxCells>);
}  // namespace vel::test
