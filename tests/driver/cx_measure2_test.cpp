// clsKorCx measurements against the scripted port: spectrum, segment errors and pilot
// value, frequency-domain responses, ghost pattern and echo-pattern settings, jitter.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/runtime/Clock.h"
#include "platform/trasso/Trasso.h"
#include "tests/driver/CxSettingsFixture.h"
#include "tests/driver/CxSimFixture.h"

namespace vel::test {
namespace {

using namespace vel::driver::cx;

// These numbers tell the refusals apart. The mode guards raise the first, and so does the ghost
// pattern fetch when it refuses the equaliser, with a text of its own. The zoom ranges raise the
// second on firmware 4.48, and the pilot value reads raise the third when the equaliser is frozen.
constexpr int32_t kBadMode = vbObjectError + 2016;
constexpr int32_t kNotAvailable = vbObjectError + 2019;
constexpr int32_t kBadEqualiser = vbObjectError + 2023;
// The spelling must match the driver's text exactly, because the expectations compare descriptions
// as well as numbers.
const char* const kWrongMode = "Wrong measurement mode selected";

class CxMeasure2 : public CxSettings {
 protected:
  // The hook set by StopAtWait captures this fixture and is installed through a free function, so
  // it would outlive the test and touch a destroyed `run` at the next wait. Clearing it here also
  // covers tests that end early.
  ~CxMeasure2() override { SetPumpEvents(nullptr); }
  // The receiver's measurement mode as the driver already knows it (nothing is asked).
  void InMode(KorMeasureModes mode) {
    // Value and flag go together: with the flag set, the guards use the stored mode, and no script
    // in these tests has to provide a mode query.
    driver.mlngMeasureMode = mode;
    driver.mblnMeasureModeValid = true;
  }
  void Firmware(const std::string& version) {
    // The version is the last comma-separated field of the identity. Storing the whole text as
    // already valid lets a test choose the firmware without an identity exchange in its script.
    driver.mstrIdentity = "QADMON,KOR,100123/004," + version;
    driver.mblnIdentityValid = true;
  }
  // A stop requested during the n-th wait (counted from 1) of the command layer or a member.
  void StopAtWait(int n) {
    // The counter lives inside the lambda, so every StopAtWait call starts again from zero. The
    // comparison is for equality, so after run.Reset() later waits do not request the stop a
    // second time.
    SetPumpEvents([this, n, count = 0]() mutable {
      if (++count == n) run.Stop();
    });
  }
  // Prefix and postfix belong to the latest read, so they have to be looked at before the next
  // member is called. A prefix of "---" marks a reading without a value, which the returned 0
  // alone cannot show.
  std::string Prefix() { return driver.Prefix().ToString(); }
  std::string Postfix() { return driver.Postfix().ToString(); }
};

// `reply` to `query`, the error queue empty, nothing else.
FakePort::Rule Answer(const std::string& query, const std::string& reply) {
  // Unlike a Wire script, which lists a fixed sequence of exchanges, this rule gives the same
  // reply for as long as the driver asks. That is what lets a test count the repeats with Sent.
  // Both strings are captured by value because the rule outlives the call that built it.
  return [query, reply](const std::string& cmd) -> std::optional<std::string> {
    if (cmd == "SYST:ERR?") return "0,\"No error\"";
    if (cmd == query) return reply;
    // A command that is neither of the two fails the test at once, which also proves that no
    // follow-up query went out, such as a count query after an unusable averaging state.
    ADD_FAILURE() << "unexpected " << cmd;
    return std::nullopt;
  };
}

// Twenty fields: attenuation and delay of ten positions.
std::string Pattern(const std::vector<std::string>& fields) {
  // Empty strings keep their commas, so twenty empty fields become nineteen commas and positions
  // do not shift. The length is up to the caller: tests pass 2, 19 and 24 fields as well, to get
  // replies of the wrong size.
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + fields[i];
  return out;
}

// ---------------------------------------------------------------- spectrum

TEST_F(CxMeasure2, SpectrumReadsAskOnceAndConvert) {
  InMode(korSP_2);
  // The script is ordered and holds one exchange per read, so a member that asked twice or sent
  // something else first would break the sequence. The average count appears twice to show both
  // directions of rounding.
  Use(Wire()
          .ask("READ:ATSC:SPECTRUM:SHO:LOW?", "-42.3 (dB)")
          .ask("READ:ATSC:SPECTRUM:SHO:UPP?", "<-60")
          .ask("READ:ATSC:SPEC:AVG:COUN?", "12.5")
          .ask("READ:ATSC:SPEC:AVG:COUN?", "13.5")
          .ask("SENS:ATSC:SPEC:DET?", "MAX")
          .ask("SENS:ATSC:SPEC:FREQ:STAR?", "-4")
          .ask("SENS:ATSC:SPEC:FREQ:STOP?", "2.35"));
  // The reply "-42.3 (dB)" is taken apart into an empty prefix, the number and the unit as
  // postfix.
  EXPECT_EQ(driver.MeasureFdSpectrumShoulderLower(), -42.3);
  EXPECT_EQ(Prefix(), "");
  EXPECT_EQ(Postfix(), "(dB)");
  // The comparison sign is moved to the prefix and the number keeps its own sign: "<-60" gives "<"
  // and -60. A caller that ignores the prefix would take a limit for a measured value.
  EXPECT_EQ(driver.MeasureFdSpectrumShoulderUpper(), -60);
  EXPECT_EQ(Prefix(), "<");
  EXPECT_EQ(driver.MeasureFdSpectrumAverage(), 12);  // halves to the even count
  EXPECT_EQ(driver.MeasureFdSpectrumAverage(), 14);
  EXPECT_EQ(driver.MeasureFdSpectrumDetector(), korMAX);
  // The receiver talks in MHz and the driver's interface in Hz, so -4 becomes -4000000 and 2.35
  // becomes 2350000.
  EXPECT_EQ(driver.MeasureFdSpectrumStartFreq(), -4000000);
  EXPECT_EQ(driver.MeasureFdSpectrumStopFreq(), 2350000);
  EXPECT_TRUE(port->done());
}

TEST_F(CxMeasure2, SpectrumGuardsRefuseOtherModesBeforeSending) {
  // The script is empty, so the guards have to decide from the stored mode alone, without an
  // exchange.
  Use(FakePort::Script{});
  struct Member {
    const char* name;
    std::function<void()> call;
    // True for the members that the two jitter modes also allow. The others are refused there just
    // as in korNORM.
    bool averaging;
  };
  // Getter and setter of a property share one name because both raise under the property's name.
  // The average count is set to 5000, beyond its limit of 999, and still the mode error is
  // expected: the mode is checked before the value.
  const std::vector<Member> members = {
      {"MeasureFdSpectrumAverage", [&] { driver.MeasureFdSpectrumAverage(); }, true},
      {"MeasureFdSpectrumAverageCount", [&] { driver.MeasureFdSpectrumAverageCount(); }, true},
      {"MeasureFdSpectrumAverageCount", [&] { driver.setMeasureFdSpectrumAverageCount(5000); }, true},
      {"MeasureFdSpectrumDetector", [&] { driver.MeasureFdSpectrumDetector(); }, false},
      {"MeasureFdSpectrumDetector", [&] { driver.setMeasureFdSpectrumDetector(korMAX); }, false},
      {"MeasureFdSpectrumShoulderLower", [&] { driver.MeasureFdSpectrumShoulderLower(); }, false},
      {"MeasureFdSpectrumShoulderUpper", [&] { driver.MeasureFdSpectrumShoulderUpper(); }, false},
      {"MeasureFdSpectrumStartFreq", [&] { driver.MeasureFdSpectrumStartFreq(); }, false},
      {"MeasureFdSpectrumStartFreq", [&] { driver.setMeasureFdSpectrumStartFreq(-4e6); }, false},
      {"MeasureFdSpectrumStopFreq", [&] { driver.MeasureFdSpectrumStopFreq(); }, false},
      {"MeasureFdSpectrumStopFreq", [&] { driver.setMeasureFdSpectrumStopFreq(4e6); }, false},
  };
  for (const auto& m : members) {
    SCOPED_TRACE(m.name);
    InMode(korNORM);
    ExpectRaises(m.call, kBadMode, std::string("clsKorCx.") + m.name, kWrongMode);
    // korNORM refuses every row of the table, while these two modes refuse just the rows without
    // the averaging mark.
    for (KorMeasureModes mode : {korAJIT, korPJIT}) {
      InMode(mode);
      if (m.averaging) continue;  // they run there; their exchanges are tested below
      ExpectRaises(m.call, kBadMode, std::string("clsKorCx.") + m.name, kWrongMode);
    }
  }
  EXPECT_TRUE(port->done());
}

TEST_F(CxMeasure2, AveragingCountSetting) {
  InMode(korPJIT);
  Use(Wire()
          .cmd("SENS:ATSC:SPEC:AVG OFF")
          .cmd("SENS:ATSC:SPEC:AVG ON")
          .cmd("SENS:ATSC:SPEC:AVG:COUN 999")
          .cmd("SENS:ATSC:SPEC:AVG ON")
          .refused("SENS:ATSC:SPEC:AVG:COUN 1"));
  // Zero is no count for the receiver but means averaging off, so it sends the single OFF command.
  // Any other accepted count sends ON first and then the count, as 999 does here.
  driver.setMeasureFdSpectrumAverageCount(0);
  driver.setMeasureFdSpectrumAverageCount(999);
  // ON is accepted before the count is refused, and nothing is sent to take it back, so a failed
  // setting can leave averaging switched on. "Let" in the text marks a failed setting, where a
  // failed read says "Get".
  ExpectRaises([&] { driver.setMeasureFdSpectrumAverageCount(1); }, kCommandFailed,
               "clsKorCx.MeasureFdSpectrumAverageCount",
               "Let MeasureFdSpectrumAverageCount failed.  Error : " + kReceiverError);
  // The count is checked also while a stop is requested.
  for (bool stop : {false, true}) {
    if (stop) run.Stop();
    // 1000 and -1 are the nearest values outside the accepted range of 0 to 999. A stop request
    // lifts the mode guard of the spectrum reads, but it does not lift this check.
    for (int16_t value : {int16_t{1000}, int16_t{-1}})
      ExpectRaises([&] { driver.setMeasureFdSpectrumAverageCount(value); }, kInvalid,
                   "clsKorCx.MeasureFdSpectrumAverageCount", "MeasureFdSpectrumAverageCount value out of range");
  }
  EXPECT_TRUE(port->done());
}

TEST_F(CxMeasure2, AveragingCountReadAsksForTheCountOnlyWhileAveraging) {
  InMode(korSP_1);
  // The read has two steps: the state first, then the count if the state is on. OFF and 0 both end
  // it after one query with the result 0; ON and 1 both lead on to the count. The last count,
  // 40000, does not fit the 16-bit result, whose largest value is 32767.
  Use(Wire()
          .ask("SENS:ATSC:SPEC:AVG?", "OFF")
          .ask("SENS:ATSC:SPEC:AVG?", "0")
          .ask("SENS:ATSC:SPEC:AVG?", "ON")
          .ask("SENS:ATSC:SPEC:AVG:COUN?", "64")
          .ask("SENS:ATSC:SPEC:AVG?", "1")
          .unread("SENS:ATSC:SPEC:AVG:COUN?", "40000"));
  EXPECT_EQ(driver.MeasureFdSpectrumAverageCount(), 0);
  EXPECT_EQ(driver.MeasureFdSpectrumAverageCount(), 0);
  EXPECT_EQ(driver.MeasureFdSpectrumAverageCount(), 64);
  // A count beyond 16 bits at every try fails the read like a failed query.
  ExpectRaises([&] { driver.MeasureFdSpectrumAverageCount(); }, kQueryFailed,
               "clsKorCx.MeasureFdSpectrumAverageCount", "Get MeasureFdSpectrumAverageCount failed");
  EXPECT_TRUE(port->done());

  // A state that holds none of the receiver's words is asked for again, and at every try reads
  // as off, which the read says: no count is asked for.
  UseRule(Answer("SENS:ATSC:SPEC:AVG?", "AUTO"));
  EXPECT_EQ(driver.MeasureFdSpectrumAverageCount(), 0);
  // Eleven is the first query plus the ten repeats that the driver's retry limit allows. The same
  // sum stands behind the other elevens in these tests.
  EXPECT_EQ(Sent(*port, "SENS:ATSC:SPEC:AVG?"), 11);
  EXPECT_EQ(Sent(*port, "SENS:ATSC:SPEC:AVG:COUN?"), 0);
  // The 0 returned here looks the same as averaging being off, so this recorded line is the one
  // sign that the reply was not understood.
  EXPECT_EQ(ReadPastSaid(driver), std::vector<std::string>{ReadPastLine("MeasureFdSpectrumAverageCount",
                                                                         "SENS:ATSC:SPEC:AVG?", "AUTO")});
}

TEST_F(CxMeasure2, AverageReadOfDashesAndOverflow) {
  InMode(korSP_3);
  UseRule(Answer("READ:ATSC:SPEC:AVG:COUN?", "---"));
  EXPECT_EQ(driver.MeasureFdSpectrumAverage(), 0);
  EXPECT_EQ(Prefix(), "---");
  // Dashes are a legal reply meaning no value, yet the query is repeated in case a value follows.
  // When the last try still brings dashes, the read ends with 0 and no error.
  EXPECT_EQ(Sent(*port, "READ:ATSC:SPEC:AVG:COUN?"), 11);
  // There is a wait between two tries but none after the last, hence ten waits for eleven queries.
  EXPECT_EQ(Waited(), 10);
  // 32768 is one more than a signed 16-bit result can hold. It makes the read fail, whereas dashes
  // end in a plain 0.
  Use(Wire().unread("READ:ATSC:SPEC:AVG:COUN?", "32768"));
  ExpectRaises([&] { driver.MeasureFdSpectrumAverage(); }, kQueryFailed, "clsKorCx.MeasureFdSpectrumAverage",
               "Get MeasureFdSpectrumAverage failed");
}

TEST_F(CxMeasure2, DetectorWordsAndUnknownReply) {
  InMode(korSP_2);
  Use(Wire().cmd("SENS:ATSC:SPEC:DET MIN").cmd("SENS:ATSC:SPEC:DET MAX"));
  driver.setMeasureFdSpectrumDetector(korMIN);
  driver.setMeasureFdSpectrumDetector(korMAX);
  for (bool stop : {false, true}) {
    if (stop) run.Stop();
    // The cast forces a number outside the enumeration into the setter. It has to be refused
    // before anything is sent, since the script holds just the two commands above, and the second
    // round shows that a stop request changes nothing.
    ExpectRaises([&] { driver.setMeasureFdSpectrumDetector(static_cast<KorFdSpectrumDetectors>(3)); }, kInvalid,
                 "clsKorCx.MeasureFdSpectrumDetector", "MeasureFdSpectrumDetector value out of range");
  }
  EXPECT_TRUE(port->done());
  // The loop left a stop requested. With it still in force the read below would return without
  // parsing the reply, and no repeats could be counted.
  run.Reset();
  // A reply that holds one of the words without being one is asked again; at every try it
  // reads as MIN, and the read says what came.
  UseRule(Answer("SENS:ATSC:SPEC:DET?", "MAXIMUM"));
  EXPECT_EQ(driver.MeasureFdSpectrumDetector(), korMIN);
  EXPECT_EQ(Sent(*port, "SENS:ATSC:SPEC:DET?"), 11);
  EXPECT_EQ(ReadPastSaid(driver), std::vector<std::string>{ReadPastLine("MeasureFdSpectrumDetector",
                                                                         "SENS:ATSC:SPEC:DET?", "MAXIMUM")});
}

// The span setting reads the other end of the span first; the limits themselves pass.
TEST_F(CxMeasure2, SpanLimits) {
  // Each row holds the end being set, the value in Hz, the other end as the receiver reports it in
  // MHz, and the expected command, or null for a refusal. The rows fix three limits: start not
  // below -4.48 MHz, stop not above 4.48 MHz, and at least 1.34 MHz between them. With the stop at
  // 2.66, a start of 1.32 leaves exactly 1.34 and passes; 1.320001 leaves 1.339999 and is refused.
  // The last row shows rounding to two decimals, 2345678 Hz becoming 2.35. Positive numbers carry
  // a leading blank in the place of the sign.
  const std::tuple<bool, double, const char*, const char*> cases[] = {
      // start setting against the current stop
      {true, -4480000, "4", "SENS:ATSC:SPEC:FREQ:STAR -4.48"},
      {true, -4480001, "4", nullptr},
      {true, 1320000, "2.66", "SENS:ATSC:SPEC:FREQ:STAR  1.32"},
      {true, 1320001, "2.66", nullptr},
      {true, -4000000, "-2.66", "SENS:ATSC:SPEC:FREQ:STAR -4"},
      {true, -4000000, "-2.67", nullptr},
      // stop setting against the current start
      {false, 4480000, "-4", "SENS:ATSC:SPEC:FREQ:STOP  4.48"},
      {false, 4480001, "-4", nullptr},
      {false, -2660000, "-4", "SENS:ATSC:SPEC:FREQ:STOP -2.66"},
      {false, -2660001, "-4", nullptr},
      {false, 2345678, "-4", "SENS:ATSC:SPEC:FREQ:STOP  2.35"},
  };
  for (const auto& [start, value, other, command] : cases) {
    SCOPED_TRACE(std::to_string(value) + (start ? " start" : " stop"));
    InMode(korSP_2);
    Wire w;
    // The other end is asked for in the refused rows as well, even where the value breaks an
    // absolute limit, so the check comes after this query and before the command.
    w.ask(start ? "SENS:ATSC:SPEC:FREQ:STOP?" : "SENS:ATSC:SPEC:FREQ:STAR?", other);
    if (command) w.cmd(command);
    Use(w);
    // A lambda cannot capture a structured binding directly before C++20, so both are copied
    // through init captures.
    auto set = [&, start = start, value = value] {
      if (start)
        driver.setMeasureFdSpectrumStartFreq(value);
      else
        driver.setMeasureFdSpectrumStopFreq(value);
    };
    if (command) {
      set();
    } else {
      const std::string name = start ? "MeasureFdSpectrumStartFreq" : "MeasureFdSpectrumStopFreq";
      ExpectRaises(set, kInvalid, "clsKorCx." + name, name + " value out of range");
    }
    EXPECT_TRUE(port->done());
  }
}

TEST_F(CxMeasure2, SpanSettingDuringAStopGoesOutUnchecked) {
  InMode(korSP_2);
  // Setting 4.4 MHz against a stop of -4 would break the span rule. During a stop the query for
  // the other end is still sent, but the check is skipped and the command follows.
  Use(Wire().ask("SENS:ATSC:SPEC:FREQ:STOP?", "-4").cmd("SENS:ATSC:SPEC:FREQ:STAR  4.4"));
  run.Stop();
  driver.setMeasureFdSpectrumStartFreq(4400000);
  EXPECT_TRUE(port->done());
}

TEST_F(CxMeasure2, SpanSettingReportsAFailedOtherEndAsThatReadsOwn) {
  InMode(korSP_2);
  Use(Wire().refused("SENS:ATSC:SPEC:FREQ:STOP?"));
  // The setter obtains the other end through the driver's own stop frequency read and lets its
  // error through unchanged. The source and the "Get" text therefore name the stop frequency,
  // although the caller was setting the start, and no set command follows.
  ExpectRaises([&] { driver.setMeasureFdSpectrumStartFreq(-4e6); }, kQueryFailed,
               "clsKorCx.MeasureFdSpectrumStopFreq",
               "Get MeasureFdSpectrumStopFreq failed.  Error : " + kReceiverError);
  EXPECT_TRUE(port->done());
  Use(Wire().ask("SENS:ATSC:SPEC:FREQ:STOP?", "4").refused("SENS:ATSC:SPEC:FREQ:STAR -4"));
  // Here the other end was read successfully and the command itself is refused, so the error names
  // the start frequency and says "Let".
  ExpectRaises([&] { driver.setMeasureFdSpectrumStartFreq(-4e6); }, kCommandFailed,
               "clsKorCx.MeasureFdSpectrumStartFreq",
               "Let MeasureFdSpectrumStartFreq failed.  Error : " + kReceiverError);
  EXPECT_TRUE(port->done());
}

TEST_F(CxMeasure2, SpectrumReadsDuringAStopReturnZeroWithoutParsing) {
  InMode(korNORM);  // the guards let a stop pass
  // The queries still go out during a stop, so the exchange on the link stays complete; what is
  // dropped is the evaluation of the replies. The averaging state ON has no count query after it,
  // because an unparsed state counts as off.
  Use(Wire()
          .ask("READ:ATSC:SPECTRUM:SHO:LOW?", "-42")
          .ask("SENS:ATSC:SPEC:FREQ:STAR?", "-4")
          .ask("SENS:ATSC:SPEC:DET?", "MAX")
          .ask("SENS:ATSC:SPEC:AVG?", "ON"));
  run.Stop();
  EXPECT_EQ(driver.MeasureFdSpectrumShoulderLower(), 0);
  // The "---" prefix marks the 0 as no reading, although the receiver did send -42.
  EXPECT_EQ(Prefix(), "---");
  EXPECT_EQ(driver.MeasureFdSpectrumStartFreq(), 0);
  // The reply was MAX. During a stop the detector read gives korMIN whatever came, so the result
  // must not be taken for the receiver's setting.
  EXPECT_EQ(driver.MeasureFdSpectrumDetector(), korMIN);
  EXPECT_EQ(driver.MeasureFdSpectrumAverageCount(), 0);  // no count query
  EXPECT_TRUE(port->done());
}

// ---------------------------------------------------------------- segment errors, pilot value

TEST_F(CxMeasure2, SegmentReads) {
  InMode(korNORM);
  // The ratio comes in exponent notation with a remark in brackets after it, which must not
  // disturb the number. The last count, 2147483648, is one above the largest signed 32-bit value.
  Use(Wire()
          .ask("READ:ATSC:SEGMENT:ERROR:RATIO?", "1.5E-06 (10/10)")
          .ask("READ:ATSC:SEGMENT:ERROR?", "12.5")
          .ask("READ:ATSC:SEGMENT:ERROR?", "13.5")
          .unread("READ:ATSC:SEGMENT:ERROR?", "2147483648"));
  EXPECT_EQ(driver.MeasureSegErrRatio(), 1.5e-6);
  // Halves go to the even neighbour, as for the average count: 12.5 becomes 12 and 13.5 becomes
  // 14.
  EXPECT_EQ(driver.MeasureSegErrPerSec(), 12);
  EXPECT_EQ(driver.MeasureSegErrPerSec(), 14);
  ExpectRaises([&] { driver.MeasureSegErrPerSec(); }, kQueryFailed, "clsKorCx.MeasureSegErrPerSec",
               "Get MeasureSegErrPerSec failed");
  EXPECT_TRUE(port->done());

  UseRule(Answer("READ:ATSC:SEGMENT:ERROR?", "---"));
  EXPECT_EQ(driver.MeasureSegErrPerSec(), 0);
  // A rate of zero errors and a missing reading both return 0. Just the prefix tells them apart.
  EXPECT_EQ(Prefix(), "---");
  EXPECT_EQ(Sent(*port, "READ:ATSC:SEGMENT:ERROR?"), 11);

  // In korPV both segment reads are refused, and the empty script leaves no room for a query.
  InMode(korPV);
  Use(FakePort::Script{});
  ExpectRaises([&] { driver.MeasureSegErrPerSec(); }, kBadMode, "clsKorCx.MeasureSegErrPerSec", kWrongMode);
  ExpectRaises([&] { driver.MeasureSegErrRatio(); }, kBadMode, "clsKorCx.MeasureSegErrRatio", kWrongMode);
  EXPECT_TRUE(port->done());
}

TEST_F(CxMeasure2, PilotValueReadsCheckTheEqualiserEveryTime) {
  struct Member {
    const char* name;
    const char* query;
    std::function<double()> read;
  };
  // The three reads differ in name and query, and otherwise have to go through the same steps:
  // mode, equaliser, measurement. Running one script over all of them keeps their behaviour equal.
  const std::vector<Member> members = {
      {"MeasureVsbPvPilotValue", "READ:ATSC:PVALUE?", [&] { return driver.MeasureVsbPvPilotValue(); }},
      {"MeasureVsbPvAmplErr", "READ:ATSC:PERROR?", [&] { return driver.MeasureVsbPvAmplErr(); }},
      {"MeasureVsbPvSigPilotRatio", "READ:ATSC:SIGNAL:PILOT?", [&] { return driver.MeasureVsbPvSigPilotRatio(); }},
  };
  for (const auto& m : members) {
    SCOPED_TRACE(m.name);
    const std::string source = std::string("clsKorCx.") + m.name;
    InMode(korPV);
    // Five exchanges serve three reads. OFF and ON both let the measurement query follow, the
    // second of which the receiver refuses. FRE ends the third read before its query is sent. The
    // equaliser state is asked for each time and not remembered, because it can change between
    // reads.
    Use(Wire()
            .ask("SENSE:ATSC:EQU?", "OFF")
            .ask(m.query, "11.32 (dB)")
            .ask("SENSE:ATSC:EQU?", "ON")
            .refused(m.query)
            .ask("SENSE:ATSC:EQU?", "FRE"));
    EXPECT_EQ(m.read(), 11.32);
    EXPECT_EQ(Postfix(), "(dB)");
    ExpectRaises(m.read, kQueryFailed, source,
                 std::string("Get ") + m.name + " failed.  Error : " + kReceiverError);
    // The frozen equaliser has an error number of its own here, so a caller can tell it from a
    // wrong mode.
    ExpectRaises(m.read, kBadEqualiser, source, "Wrong equaliser mode selected");
    EXPECT_TRUE(port->done());

    // In another mode the equaliser is not asked.
    InMode(korNORM);
    Use(FakePort::Script{});
    ExpectRaises(m.read, kBadMode, source, kWrongMode);
    EXPECT_TRUE(port->done());
  }
}

TEST_F(CxMeasure2, PilotValueReadPassesTheEqualisersOwnFailureOn) {
  InMode(korPV);
  Use(Wire().refused("SENSE:ATSC:EQU?"));
  // The failure keeps the equaliser property as its source, although the caller asked for the
  // amplitude error, and the measurement query is not sent.
  ExpectRaises([&] { driver.MeasureVsbPvAmplErr(); }, kQueryFailed, "clsKorCx.SpecFuncEqualizer",
               "Get SpecFuncEqualizer failed.  Error : " + kReceiverError);
  EXPECT_TRUE(port->done());
  // The equaliser's unrecognised word is asked for again before it is refused.
  UseRule(Answer("SENSE:ATSC:EQU?", "AUTO"));
  // Unlike the detector and range reads, which fall back to a constant, an unknown equaliser word
  // ends in an error, so a measurement is not made in an unknown state.
  ExpectRaises([&] { driver.MeasureVsbPvAmplErr(); }, kInvalid, "clsKorCx.SpecFuncEqualizer",
               "Device reported an unrecognised equalizer setting (AUTO)");
}

TEST_F(CxMeasure2, PilotValueReadDuringAStopStillAsksTheEqualiserAndReturnsZero) {
  InMode(korNORM);
  // FRE would normally refuse the read. During a stop its reply is not evaluated, so the
  // measurement query follows, and neither the mode nor the equaliser raises an error.
  Use(Wire().ask("SENSE:ATSC:EQU?", "FRE").ask("READ:ATSC:PVALUE?", "1.25"));
  run.Stop();
  EXPECT_EQ(driver.MeasureVsbPvPilotValue(), 0);
  EXPECT_EQ(Prefix(), "---");
  EXPECT_TRUE(port->done());
}

// ---------------------------------------------------------------- responses

TEST_F(CxMeasure2, ResponsesReadTheirHalfOfThePair) {
  // One query serves all three responses. The first field is the amplitude in both modes; the
  // second is the phase in korAPH and the group delay in korAGD. That is why the mode has to be
  // checked before the second field is given a meaning.
  const char* q = "READ:ATSC:AMPL_PHAS_GD:VALUE?";
  InMode(korAPH);
  // Each read sends its own query, so the pair is not shared between an amplitude and a phase
  // read. The third reply has a surplus field and a unit, neither of which may spoil the pair.
  Use(Wire().ask(q, "-3.2,45.6").ask(q, "<-3.2,45.6").ask(q, "-3.2,45.6,7 (dB)"));
  EXPECT_EQ(driver.MeasureFdAmplitudeResponse(), -3.2);
  EXPECT_EQ(Prefix(), "");
  EXPECT_EQ(driver.MeasureFdPhaseResponse(), 45.6);
  // The prefix is taken from the start of the whole reply. The "<" stands before the amplitude,
  // yet it is also reported after a read of the phase.
  EXPECT_EQ(Prefix(), "<");
  EXPECT_EQ(driver.MeasureFdPhaseResponse(), 45.6);
  EXPECT_EQ(Postfix(), "(dB)");
  EXPECT_EQ(driver.ResponseString().ToString(), "-3.2,45.6,7 (dB)");
  EXPECT_TRUE(port->done());

  InMode(korAGD);
  // Two replies for the two permitted reads. The refused ones below raise before any query, so
  // they need no exchange.
  Use(Wire().ask(q, "-1,0.085").ask(q, "-1,0.085"));
  EXPECT_EQ(driver.MeasureFdGroupDelayResponse(), 0.085);
  EXPECT_EQ(driver.MeasureFdAmplitudeResponse(), -1);
  ExpectRaises([&] { driver.MeasureFdPhaseResponse(); }, kBadMode, "clsKorCx.MeasureFdPhaseResponse", kWrongMode);
  InMode(korAPH);
  ExpectRaises([&] { driver.MeasureFdGroupDelayResponse(); }, kBadMode, "clsKorCx.MeasureFdGroupDelayResponse",
               kWrongMode);
  InMode(korSP_2);
  ExpectRaises([&] { driver.MeasureFdAmplitudeResponse(); }, kBadMode, "clsKorCx.MeasureFdAmplitudeResponse",
               kWrongMode);
  EXPECT_TRUE(port->done());
}

TEST_F(CxMeasure2, ResponseWithoutAPairIsTriedTenTimesThenRefused) {
  InMode(korAPH);
  // A marker value that the reply does not contain, so the checks below show which of the two
  // fields were written.
  driver.mdblPairValue1 = driver.mdblPairValue2 = 7;
  UseRule(Answer("READ:ATSC:AMPL_PHAS_GD:VALUE?", "-3.2"));
  ExpectRaises([&] { driver.MeasureFdPhaseResponse(); }, kQueryFailed, "clsKorCx.MeasureFdPhaseResponse",
               "Invalid Kor response string (-3.2)");
  // The number alone satisfies the command layer, which returns after one query. The repeats
  // counted here come from the response read itself, which makes ten tries for a pair.
  EXPECT_EQ(Sent(*port, "READ:ATSC:AMPL_PHAS_GD:VALUE?"), 10);
  // This loop waits after each try, the last one included, so tries and waits are equal in number.
  // In the command layer there is one wait fewer than there are queries.
  EXPECT_EQ(Waited(), 10);
  EXPECT_EQ(driver.mdblPairValue1, -3.2);  // stored before the second field was looked for
  EXPECT_EQ(driver.mdblPairValue2, 7);

  // "---" forever: eleven attempts of the command layer in each of the ten tries.
  UseRule(Answer("READ:ATSC:AMPL_PHAS_GD:VALUE?", "---"));
  ExpectRaises([&] { driver.MeasureFdAmplitudeResponse(); }, kQueryFailed, "clsKorCx.MeasureFdAmplitudeResponse",
               "Invalid Kor response string (---)");
  // The two loops multiply: ten tries of eleven queries make 110. The waits are ten inside each
  // try, 100 in all, plus one after each of the ten tries, again 110.
  EXPECT_EQ(Sent(*port, "READ:ATSC:AMPL_PHAS_GD:VALUE?"), 110);
  EXPECT_EQ(Waited(), 110);
  EXPECT_EQ(driver.mdblPairValue1, -3.2);  // an empty value changes neither value
}

TEST_F(CxMeasure2, ResponseOfDashPairsIsZeroWithoutError) {
  InMode(korAPH);
  UseRule(Answer("READ:ATSC:AMPL_PHAS_GD:VALUE?", "---,---"));
  // The comma makes this a pair, so the response read accepts it at its first try. The eleven
  // queries are the command layer's repeats for dashes, and both halves then count as 0.
  EXPECT_EQ(driver.MeasureFdAmplitudeResponse(), 0);
  EXPECT_EQ(Prefix(), "---");
  EXPECT_EQ(Sent(*port, "READ:ATSC:AMPL_PHAS_GD:VALUE?"), 11);
}

TEST_F(CxMeasure2, ResponseStopBetweenTriesEndsAfterOneMoreQuery) {
  InMode(korAPH);
  UseRule(Answer("READ:ATSC:AMPL_PHAS_GD:VALUE?", "-3.2"));
  StopAtWait(2);  // during the wait after the second try
  // A stop does not break the loop at once. Tries one and two fail, the second wait brings the
  // stop, and the third query still goes out before the read returns 0.
  EXPECT_EQ(driver.MeasureFdAmplitudeResponse(), 0);
  EXPECT_EQ(Sent(*port, "READ:ATSC:AMPL_PHAS_GD:VALUE?"), 3);

  // The first half left the stop requested, which would end the next read at its first query.
  run.Reset();
  StopAtWait(10);  // during the wait after the tenth try
  // After the tenth try no further query follows that could notice the stop, so the read raises
  // its error as if none had been requested.
  ExpectRaises([&] { driver.MeasureFdAmplitudeResponse(); }, kQueryFailed, "clsKorCx.MeasureFdAmplitudeResponse",
               "Invalid Kor response string (-3.2)");
}

TEST_F(CxMeasure2, ResponseFailuresAndGuardDuringAStop) {
  InMode(korAPH);
  Use(Wire().refused("READ:ATSC:AMPL_PHAS_GD:VALUE?"));
  // A refusal by the receiver is not repeated: one query, then the error. The ten tries apply to
  // replies that arrive but hold no pair.
  ExpectRaises([&] { driver.MeasureFdAmplitudeResponse(); }, kQueryFailed, "clsKorCx.MeasureFdAmplitudeResponse",
               "Get MeasureFdAmplitudeResponse failed.  Error : " + kReceiverError);
  EXPECT_TRUE(port->done());
  InMode(korNORM);
  Use(Wire().ask("READ:ATSC:AMPL_PHAS_GD:VALUE?", "1,2"));
  run.Stop();
  // The mode is wrong for a phase read, but the stop lifts the guard. The reply "1,2" is fetched
  // and left unparsed, so the result is 0 and not 2.
  EXPECT_EQ(driver.MeasureFdPhaseResponse(), 0);
  EXPECT_TRUE(port->done());
}

TEST_F(CxMeasure2, ResponseDetector) {
  InMode(korAGD);
  Use(Wire().cmd("SENS:ATSC:RESP:DET PEAK").ask("SENS:ATSC:RESP:DET?", "PEAK").cmd("SENS:ATSC:RESP:DET RMS"));
  driver.setMeasureFdDetector(korFdPEAK);
  EXPECT_EQ(driver.MeasureFdDetector(), korFdPEAK);
  driver.setMeasureFdDetector(korFdRMS);
  // 2 is outside the accepted values and is refused in a permitted mode, which is the counterpart
  // to the next check, where value and mode are both wrong.
  ExpectRaises([&] { driver.setMeasureFdDetector(static_cast<KorFdDetectors>(2)); }, kInvalid,
               "clsKorCx.MeasureFdDetector", "MeasureFdDetector value out of range");
  EXPECT_TRUE(port->done());
  // The mode is checked before the value.
  InMode(korNORM);
  ExpectRaises([&] { driver.setMeasureFdDetector(static_cast<KorFdDetectors>(2)); }, kBadMode,
               "clsKorCx.MeasureFdDetector", kWrongMode);
  InMode(korAPH);
  // A word with more after it reads as RMS at the last try, and the read says so.
  UseRule(Answer("SENS:ATSC:RESP:DET?", "PEAKS"));
  // "PEAKS" contains the word PEAK but is not equal to it. Matching is by the whole word, so the
  // result is korFdRMS and not the peak detector.
  EXPECT_EQ(driver.MeasureFdDetector(), korFdRMS);
  EXPECT_EQ(ReadPastSaid(driver),
            std::vector<std::string>{ReadPastLine("MeasureFdDetector", "SENS:ATSC:RESP:DET?", "PEAKS")});
}

TEST_F(CxMeasure2, ValuePairParser) {
  // Each row gives the reply, the result and the two stored values afterwards. The fields are
  // stored one by one, so a failure can leave the first one changed: "5" gives 5 and 9, and
  // "4,1E999" gives 4 and 9 because the second number overflows. Text that is no number counts as
  // 0, as "a,b" shows. Quotes, a comparison sign, blanks and a unit are tolerated, and a third
  // field is ignored.
  const std::tuple<const char*, bool, double, double> cases[] = {
      {"-3.2,45.6", true, -3.2, 45.6},   {"\"1,2\"", true, 1, 2},    {">1 , 2 (dB)", true, 1, 2},
      {"5", false, 5, 9},                {"", false, 8, 9},          {"---", false, 8, 9},
      {"a,b", true, 0, 0},               {"1,2,3", true, 1, 2},      {"4,1E999", false, 4, 9},
  };
  for (const auto& [reply, ok, first, second] : cases) {
    SCOPED_TRACE(reply);
    // The values 8 and 9 are set again for every row, so that a value left untouched can be
    // recognised and nothing carries over from the row before.
    driver.mdblPairValue1 = 8;
    driver.mdblPairValue2 = 9;
    EXPECT_EQ(driver.ParseValuePair(reply), ok);
    EXPECT_EQ(driver.mdblPairValue1, first);
    EXPECT_EQ(driver.mdblPairValue2, second);
  }
}

// ---------------------------------------------------------------- ghost pattern

class CxGhost : public CxMeasure2 {
 protected:
  // The equaliser check and the one pattern query.
  Wire Fetch(const std::string& reply) {
    Wire w;
    // The order matters: the fetch asks for the equaliser first and goes on to the pattern only if
    // it is ON.
    w.ask("SENSE:ATSC:EQU?", "ON").ask("READ:ATSC:EPATTERN:PEAK?", reply);
    return w;
  }
};

TEST_F(CxGhost, PatternIsFetchedOnceAndServedFromTheDriver) {
  InMode(korEPAT);
  // Fields come in pairs: position n has its attenuation at index 2n-2 and its delay at 2n-1.
  // Index 2 is therefore the attenuation of position 2, and index 19 the delay of position 10.
  std::vector<std::string> fields(20, "");
  fields[0] = "-12.5";
  fields[1] = "1.25";
  fields[2] = " -20 ";
  fields[3] = "3.5 ";
  fields[4] = "  ";  // blanks only
  fields[5] = "7.75";
  Use(Fetch(Pattern(fields)));
  // No fetch was requested before this. The first indexed read finds no valid pattern and fetches
  // it itself, and the reads after it use the kept cells.
  EXPECT_EQ(driver.GhostPatternAtten(1), -12.5);
  EXPECT_EQ(Prefix(), "");
  EXPECT_EQ(driver.GhostPatternDelay(1), 1.25);
  EXPECT_EQ(driver.GhostPatternAtten(2), -20);
  EXPECT_EQ(driver.GhostPatternDelay(2), 3.5);
  // A cell of blanks is treated like an empty one: 0 with the prefix "---". The delay of the same
  // position is not affected and still reads 7.75.
  EXPECT_EQ(driver.GhostPatternAtten(3), 0);
  EXPECT_EQ(Prefix(), "---");
  EXPECT_EQ(driver.GhostPatternDelay(3), 7.75);
  EXPECT_EQ(driver.GhostPatternDelay(10), 0);
  EXPECT_EQ(Prefix(), "---");
  EXPECT_TRUE(driver.mblnGhostPatternValid);
  EXPECT_TRUE(port->done());  // one query for all of them

  // A new centre frequency makes the next indexed read fetch again.
  Use(Wire().cmd("SENS:FREQ:CENT 474000000").ask("SENSE:ATSC:EQU?", "ON").ask("READ:ATSC:EPATTERN:PEAK?",
                                                                           "\"" + Pattern(fields) + "\""));
  // A pattern measured at the old frequency says nothing about the new one, so this setter drops
  // the valid mark. The script above expects the frequency command first and then a complete
  // fetch.
  driver.setRfCenterFrequency(474e6);
  EXPECT_EQ(driver.GhostPatternAtten(1), -12.5);  // the enclosing quotes are gone
  EXPECT_TRUE(port->done());
}

TEST_F(CxGhost, ShortAndLongReplies) {
  InMode(korEPAT);
  // One field short of the twenty. The reply is not used in part: every cell becomes empty,
  // although nineteen values arrived.
  std::vector<std::string> nineteen(19, "-5");
  Use(Fetch(Pattern(nineteen)));
  driver.MeasureTdGhostPattern();
  // The pattern counts as valid although it has no values. Otherwise each of the reads below would
  // send another query, for which the script has no exchange.
  EXPECT_TRUE(driver.mblnGhostPatternValid);
  for (int16_t i = 1; i <= 10; ++i) {
    EXPECT_EQ(driver.GhostPatternAtten(i), 0);
    EXPECT_EQ(Prefix(), "---");
    EXPECT_EQ(driver.GhostPatternDelay(i), 0);
  }
  EXPECT_TRUE(port->done());

  // Four fields too many. The first twenty are used and the rest dropped: the delay of position 10
  // is index 19, which holds 2, and the 3 behind it must not appear.
  std::vector<std::string> many(24, "1");
  many[19] = "2";
  many[20] = "3";
  Use(Fetch(Pattern(many)));
  driver.MeasureTdGhostPattern();
  EXPECT_EQ(driver.GhostPatternDelay(10), 2);
  EXPECT_TRUE(port->done());

  // An empty line is no table: asked for again, and at every try the fetch fails.
  Wire empty = Fetch("");
  // Fetch has already put in the first attempt, so ten more make the eleven tries.
  for (int i = 0; i < 10; ++i) empty.ask("READ:ATSC:EPATTERN:PEAK?", "");
  Use(empty);
  ExpectRaises([&] { driver.MeasureTdGhostPattern(); }, kQueryFailed, "clsKorCx.MeasureTdGhostPattern",
               "Get MeasureTdGhostPattern failed");
  // The pattern fetched before was valid. A failed fetch takes that mark away, so old values are
  // not served as if they were new.
  EXPECT_FALSE(driver.mblnGhostPatternValid);
  EXPECT_TRUE(port->done());
  // A very long reply of empty fields: nothing beyond the table's fields is kept.
  Use(Fetch(std::string(200000, ',')));
  driver.MeasureTdGhostPattern();
  EXPECT_EQ(driver.GhostPatternDelay(10), 0);
  EXPECT_TRUE(port->done());
}

TEST_F(CxGhost, IndexOutOfRangeAfterTheFetch) {
  InMode(korEPAT);
  Use(Fetch(Pattern(std::vector<std::string>(20, "1"))));
  // A bad index is reported with the number of a failed query, not with the one for an invalid
  // argument.
  ExpectRaises([&] { driver.GhostPatternAtten(0); }, kQueryFailed, "clsKorCx.GhostPatternAtten",
               "Get GhostPatternAtten: index value out of range");
  EXPECT_TRUE(port->done());  // the pattern was fetched first
  // No new script is installed, so this read has to manage with the pattern fetched by the refused
  // read above: a bad index does not make the pattern invalid.
  ExpectRaises([&] { driver.GhostPatternDelay(11); }, kQueryFailed, "clsKorCx.GhostPatternDelay",
               "Get GhostPatternDelay: index value out of range");
}

TEST_F(CxGhost, GuardsLeaveAnEarlierPatternReadable) {
  InMode(korEPAT);
  Use(Fetch(Pattern(std::vector<std::string>(20, "-9"))));
  driver.MeasureTdGhostPattern();
  EXPECT_TRUE(port->done());

  InMode(korNORM);
  Use(FakePort::Script{});
  // The wrong mode is noticed before the equaliser is asked, hence the empty script. The indexed
  // read after it still works, because with a valid pattern it needs neither the mode nor the
  // receiver.
  ExpectRaises([&] { driver.MeasureTdGhostPattern(); }, kBadMode, "clsKorCx.MeasureTdGhostPattern", kWrongMode);
  EXPECT_EQ(driver.GhostPatternAtten(4), -9);

  InMode(korEPAT);
  // The ghost pattern needs the equaliser ON. OFF is refused here, although the pilot value reads
  // accept it, and the error carries the number of a wrong mode with the equaliser text.
  for (const char* eq : {"FRE", "OFF"}) {
    Use(Wire().ask("SENSE:ATSC:EQU?", eq));
    ExpectRaises([&] { driver.MeasureTdGhostPattern(); }, kBadMode, "clsKorCx.MeasureTdGhostPattern",
                 "Wrong equalizer mode selected");
    EXPECT_TRUE(port->done());
  }
  EXPECT_TRUE(driver.mblnGhostPatternValid);
  Use(FakePort::Script{});
  EXPECT_EQ(driver.GhostPatternDelay(10), -9);
}

TEST_F(CxGhost, PatternQueryTakesDashesAtOnceAndRepeatsASilentLink) {
  InMode(korEPAT);
  // A reply with "---" fields is taken at once.
  Use(Fetch(Pattern({"---", "---"})));
  driver.MeasureTdGhostPattern();
  // The limit has to stand at 10 after the fetch, whatever its outcome, because it is driver state
  // that the reads after it use for their own repeats.
  EXPECT_EQ(driver.mintRetryLimit, 10);
  EXPECT_TRUE(port->done());

  // A link silent at every try: asked again a second apart, then the fetch fails and
  // leaves no pattern.
  Wire w;
  // This script is written out by hand because each attempt ends in a raised timeout and not in a
  // reply. An attempt consists of a clean error queue followed by the query that times out, eleven
  // times over.
  w.ask("SENSE:ATSC:EQU?", "ON");
  for (int i = 0; i < 11; ++i) {
    w.s.push_back(kErrOk);
    w.s.push_back(FakePort::Raise("READ:ATSC:EPATTERN:PEAK?", FakePort::TimedOut()));
  }
  // After the last timeout the error queue is read once more. It is empty, so the final message
  // carries the text of the timeout and not one from the receiver.
  w.s.emplace_back("SYST:ERR?", "0,\"No error\"");
  Use(w);
  ExpectRaises([&] { driver.MeasureTdGhostPattern(); }, kQueryFailed, "clsKorCx.MeasureTdGhostPattern",
               "Get MeasureTdGhostPattern failed.  Error : " + FakePort::TimedOut().Description());
  EXPECT_TRUE(port->done());
  EXPECT_EQ(Waited(), 10);
  EXPECT_EQ(driver.mintRetryLimit, 10);
  EXPECT_FALSE(driver.mblnGhostPatternValid);

  // A receiver error: its text is read with the normal limit in force.
  w = Wire();
  w.ask("SENSE:ATSC:EQU?", "ON").refused("READ:ATSC:EPATTERN:PEAK?");
  Use(w);
  ExpectRaises([&] { driver.MeasureTdGhostPattern(); }, kQueryFailed, "clsKorCx.MeasureTdGhostPattern",
               "Get MeasureTdGhostPattern failed.  Error : " + kReceiverError);
  EXPECT_EQ(driver.mintRetryLimit, 10);

  // The next read repeats "---" the normal number of times.
  InMode(korNORM);
  UseRule(Answer("READ:ATSC:SEGMENT:ERROR:RATIO?", "---"));
  driver.MeasureSegErrRatio();
  // Eleven queries confirm through behaviour what the field showed above: a limit left lower by
  // the failed fetch would give fewer repeats here.
  EXPECT_EQ(Sent(*port, "READ:ATSC:SEGMENT:ERROR:RATIO?"), 11);
}

TEST_F(CxGhost, StopDuringTheFetchKeepsTheOldCellsAndFetchesAgainLater) {
  InMode(korEPAT);
  Use(Fetch(Pattern(std::vector<std::string>(20, "-7"))));
  driver.MeasureTdGhostPattern();
  // The mark is cleared by hand so that the next indexed read has to fetch again while cells from
  // the first pattern are still stored.
  driver.mblnGhostPatternValid = false;
  Use(Fetch(Pattern(std::vector<std::string>(20, "-3"))));
  run.Stop();
  // The exchange is completed, but its reply is not kept. The read returns 0, not the old -7 and
  // not the new -3, and the pattern stays invalid, so the read after the reset asks once more.
  EXPECT_EQ(driver.GhostPatternAtten(1), 0);
  EXPECT_FALSE(driver.mblnGhostPatternValid);
  EXPECT_TRUE(port->done());
  run.Reset();
  Use(Fetch(Pattern(std::vector<std::string>(20, "-3"))));
  EXPECT_EQ(driver.GhostPatternAtten(1), -3);
  EXPECT_TRUE(port->done());
}

TEST_F(CxGhost, EchoPatternSettings) {
  InMode(korEPAT);
  Firmware("4.48");
  // The receiver uses words of its own: SP_1 and SP_2 for the two zoom ranges, EP2 for kilometres
  // and EP3 for miles. A switch is set with ON and may be reported back as 1.
  Use(Wire()
          .cmd("SENS:ATSC:EPAT:RANG RG2")
          .cmd("SENS:ATSC:EPAT:RANG FULL")
          .cmd("SENS:ATSC:EPAT:NUMV ON")
          .cmd("SENS:ATSC:EPAT:SCAL EP3")
          .ask("SENS:ATSC:EPAT:RANG?", "SP_2")
          .ask("SENS:ATSC:EPAT:NUMV?", "1")
          .ask("SENS:ATSC:EPAT:SCAL?", "EP2"));
  driver.mblnGhostPatternValid = true;
  driver.setMeasureTdEchoPatRange(korRG2);
  // The firmware is judged from the stored identity before anything is sent, so the script has no
  // command for the two refused ranges.
  for (KorEchoPatternRanges zoom : {korZOOM1, korZOOM2})
    ExpectRaises([&] { driver.setMeasureTdEchoPatRange(zoom); }, kNotAvailable, "clsKorCx.MeasureTdEchoPatRange",
                 "Ghost Pattern Ranges ZOOM1 and ZOOM2 are not supported by current firmware.");
  driver.setMeasureTdEchoPatRange(korFULL);
  driver.setMeasureTdEchoPatNumValues(korOn);
  driver.setMeasureTdEchoPatScale(korMiles);
  EXPECT_TRUE(driver.mblnGhostPatternValid);  // the settings leave a kept pattern readable
  // The firmware check belongs to the setting. A read reports the zoom range if the receiver names
  // it, even with version 4.48 stored.
  EXPECT_EQ(driver.MeasureTdEchoPatRange(), korZOOM2);
  EXPECT_EQ(driver.MeasureTdEchoPatNumValues(), korOn);
  EXPECT_EQ(driver.MeasureTdEchoPatScale(), korKilometres);
  EXPECT_TRUE(port->done());

  // With version 5.00 the same zoom setting is sent, and the other ranges go on working as before.
  Firmware("5.00");
  Use(Wire().cmd("SENS:ATSC:EPAT:RANG SP_1").cmd("SENS:ATSC:EPAT:RANG RG2"));
  driver.setMeasureTdEchoPatRange(korZOOM1);
  driver.setMeasureTdEchoPatRange(korRG2);
  EXPECT_TRUE(port->done());

  // Bounds after the mode, in every setting.
  const std::vector<std::pair<const char*, std::function<void()>>> settings = {
      {"MeasureTdEchoPatRange", [&] { driver.setMeasureTdEchoPatRange(static_cast<KorEchoPatternRanges>(9)); }},
      {"MeasureTdEchoPatNumValues", [&] { driver.setMeasureTdEchoPatNumValues(static_cast<KorSwitchStates>(9)); }},
      {"MeasureTdEchoPatScale", [&] { driver.setMeasureTdEchoPatScale(static_cast<KorEchoPatternScales>(9)); }},
  };
  for (const auto& [name, set] : settings) {
    // The same value 9 gives two different errors: out of range in korEPAT and wrong mode in
    // korNORM. The second shows that the mode is checked first.
    InMode(korEPAT);
    ExpectRaises(set, kInvalid, std::string("clsKorCx.") + name, std::string(name) + " value out of range");
    InMode(korNORM);
    ExpectRaises(set, kBadMode, std::string("clsKorCx.") + name, kWrongMode);
  }
}

TEST_F(CxGhost, EchoPatternReadsOfOtherWordsAreTheFirstConstantAfterTheTries) {
  InMode(korEPAT);
  // A reply that holds one of the words with more after it, or none of them, is asked for
  // again; at every try it reads as the first constant, and the read says what came.
  for (const char* reply : {"RG12", "ABC"}) {
    SCOPED_TRACE(reply);
    UseRule(Answer("SENS:ATSC:EPAT:RANG?", reply));
    // korFULL is then a fallback and not the receiver's answer. The recorded line is needed to
    // tell it from a genuine FULL.
    EXPECT_EQ(driver.MeasureTdEchoPatRange(), korFULL);
    EXPECT_EQ(Sent(*port, "SENS:ATSC:EPAT:RANG?"), 11);
    EXPECT_EQ(ReadPastSaid(driver),
              std::vector<std::string>{ReadPastLine("MeasureTdEchoPatRange", "SENS:ATSC:EPAT:RANG?", reply)});
  }
  InMode(korSP_1);
  ExpectRaises([&] { driver.MeasureTdEchoPatScale(); }, kBadMode, "clsKorCx.MeasureTdEchoPatScale", kWrongMode);
}

TEST_F(CxGhost, EyeMonitorInterval) {
  InMode(korNORM);  // no mode guard
  // The interval travels as its number and not as a word: kor1min is 2 and kor1000days is 21, each
  // with the leading blank of a positive number.
  Use(Wire().cmd("SENS:ATSC:EYEM:INT  2").cmd("SENS:ATSC:EYEM:INT  21").ask("SENS:ATSC:EYEM:INT?", "2.5").ask(
      "SENS:ATSC:EYEM:INT?", "40"));
  driver.setMeasureTdEmInterval(kor1min);
  driver.setMeasureTdEmInterval(kor1000days);
  // 22 is the first value above the largest interval, and 0 lies below the list. The refusal names
  // the offending value, which the range errors of the other settings do not.
  for (int value : {0, 22})
    ExpectRaises([&] { driver.setMeasureTdEmInterval(static_cast<KorEmIntervals>(value)); }, kInvalid,
                 "clsKorCx.MeasureTdEmInterval",
                 "Invalid property value (MeasureTdEmInterval = " + std::to_string(value) + ")");
  EXPECT_EQ(driver.MeasureTdEmInterval(), kor1min);  // rounded half to even
  // The setter checks its value but the read does not, so callers can receive a number that is not
  // one of the named constants.
  EXPECT_EQ(driver.MeasureTdEmInterval(), 40);       // no check against the list
  EXPECT_TRUE(port->done());
}

// ---------------------------------------------------------------- jitter

// Seven readings: value i.5, frequency i*100.
std::string Jitter() {
  // Seven pairs make fourteen fields, beginning "1.5,100,2.5,200". Values and frequencies differ
  // everywhere, so a mix-up of index or column shows up in the result.
  std::string out;
  for (int i = 1; i <= 7; ++i) out += (i > 1 ? "," : "") + std::to_string(i) + ".5," + std::to_string(i * 100);
  return out;
}

TEST_F(CxMeasure2, JitterTablesAreMeasuredOnceEach) {
  InMode(korAJIT);
  // Amplitude and phase have separate tables but the same query, so the test needs two exchanges:
  // the first is used up by a phase read and the second by an amplitude read.
  Use(Wire().ask("READ:ATSC:JITT:VAL?", Jitter()).ask("READ:ATSC:JITT:VAL?", "\"" + Jitter() + "\""));
  EXPECT_EQ(driver.PhaseJitterFreq(3), 300);
  EXPECT_EQ(Prefix(), "");
  InMode(korNORM);  // a later mode change does not touch the tables
  // Value and frequency come from the same kept table. It is already valid, so neither a query nor
  // a mode check takes place.
  EXPECT_EQ(driver.PhaseJitterValue(7), 7.5);
  EXPECT_EQ(driver.PhaseJitterFreq(1), 100);
  InMode(korAJIT);
  EXPECT_EQ(driver.AmplitudeJitterValue(1), 1.5);  // quotes removed before the split
  EXPECT_EQ(driver.AmplitudeJitterFreq(7), 700);
  EXPECT_TRUE(port->done());

  // The mode is checked whatever the stop request; the phase table needs AJIT too.
  InMode(korPJIT);
  Use(FakePort::Script{});
  // A stop request lifts the guards of the spectrum reads, but not those of the jitter
  // measurements, which have to raise even now.
  run.Stop();
  ExpectRaises([&] { driver.MeasureFdJitterPhase(); }, kBadMode, "clsKorCx.MeasureFdJitterPhase", kWrongMode);
  ExpectRaises([&] { driver.MeasureFdJitterAmplitude(); }, kBadMode, "clsKorCx.MeasureFdJitterAmplitude", kWrongMode);
  run.Reset();
  // The refusal comes before the kept table is touched, so the readings from the start of the test
  // are still there.
  EXPECT_EQ(driver.PhaseJitterFreq(2), 200);  // still valid after the refused measurement
  EXPECT_TRUE(port->done());
}

TEST_F(CxMeasure2, JitterRepliesOfOtherShapes) {
  InMode(korAJIT);
  std::string fifthBlank = Jitter();
  // Fields: 1.5,100,2.5,200,3.5,... ; blank the fifth (3.5).
  fifthBlank.replace(fifthBlank.find("3.5"), 3, "  ");
  // The first reply has thirteen fields, one short of the fourteen that are needed. The second has
  // the right number with one blank field.
  Use(Wire().ask("READ:ATSC:JITT:VAL?", "1,2,3,4,5,6,7,8,9,10,11,12,13").ask("READ:ATSC:JITT:VAL?", fifthBlank));
  driver.MeasureFdJitterAmplitude();
  for (int16_t i = 1; i <= 7; ++i) {
    // The short reply is dropped as a whole, but the table still counts as measured. If these
    // reads measured again, they would use up the second exchange, which the next explicit
    // measurement needs.
    EXPECT_EQ(driver.AmplitudeJitterValue(i), 0);
    EXPECT_EQ(Prefix(), "---");
    EXPECT_EQ(driver.AmplitudeJitterFreq(i), 0);
  }
  driver.MeasureFdJitterAmplitude();
  EXPECT_EQ(driver.AmplitudeJitterValue(3), 0);
  EXPECT_EQ(Prefix(), "---");
  // A blank field empties its own cell and no other, so the frequency of the third reading
  // survives next to its missing value.
  EXPECT_EQ(driver.AmplitudeJitterFreq(3), 300);
  EXPECT_EQ(Prefix(), "");
  EXPECT_TRUE(port->done());
}

TEST_F(CxMeasure2, JitterIndexIsCheckedAfterTheMeasurement) {
  InMode(korAJIT);
  Use(Wire().ask("READ:ATSC:JITT:VAL?", Jitter()));
  // Both reads use the same amplitude table. The first refused index triggers the measurement, and
  // the three after it find the table valid.
  const std::vector<std::tuple<const char*, std::function<double(int16_t)>>> reads = {
      {"AmplitudeJitterValue", [&](int16_t i) { return driver.AmplitudeJitterValue(i); }},
      {"AmplitudeJitterFreq", [&](int16_t i) { return driver.AmplitudeJitterFreq(i); }},
  };
  for (const auto& [name, read] : reads)
    for (int16_t i : {int16_t{0}, int16_t{8}})
      ExpectRaises([&, read = read] { read(i); }, kQueryFailed, std::string("clsKorCx.") + name,
                   std::string("Get ") + name + ": index value out of range");
  EXPECT_TRUE(port->done());  // one measurement, then the indexes
  // The phase table has not been measured yet in this test, so even an index of -1 first costs a
  // complete exchange.
  Use(Wire().ask("READ:ATSC:JITT:VAL?", Jitter()));
  ExpectRaises([&] { driver.PhaseJitterValue(-1); }, kQueryFailed, "clsKorCx.PhaseJitterValue",
               "Get PhaseJitterValue: index value out of range");
  EXPECT_TRUE(port->done());
}

TEST_F(CxMeasure2, JitterStopFailureAndRetryLimit) {
  InMode(korAJIT);
  // Stopped: 0, and the table is measured again by the next read.
  Use(Wire().ask("READ:ATSC:JITT:VAL?", Jitter()));
  run.Stop();
  // The reply is received but not stored, and the table is not marked as measured, which the
  // exchanges below rely on.
  EXPECT_EQ(driver.AmplitudeJitterFreq(2), 0);
  EXPECT_TRUE(port->done());
  run.Reset();

  // A busy link is asked again a second later, as at every query.
  Wire w;
  // The busy attempt is put in by hand: an empty error queue and then a query that raises. The
  // normal exchange follows as the second try, which explains the single wait.
  w.s.push_back(kErrOk);
  w.s.push_back(FakePort::Raise("READ:ATSC:JITT:VAL?", FakePort::Busy()));
  w.ask("READ:ATSC:JITT:VAL?", Jitter());
  Use(w);
  EXPECT_EQ(driver.AmplitudeJitterFreq(2), 200);
  EXPECT_EQ(Waited(), 1);
  EXPECT_TRUE(port->done());
  // A failed query leaves the table to be measured again by the next read.
  Use(Wire().refused("READ:ATSC:JITT:VAL?"));
  // The table was valid before this call. An explicit measurement that fails gives it up, so the
  // next read asks again and does not return the older readings.
  ExpectRaises([&] { driver.MeasureFdJitterAmplitude(); }, kQueryFailed, "clsKorCx.MeasureFdJitterAmplitude",
               "Get MeasureFdJitterAmplitude failed.  Error : " + kReceiverError);
  EXPECT_EQ(driver.mintRetryLimit, 10);
  Use(Wire().ask("READ:ATSC:JITT:VAL?", Jitter()));
  EXPECT_EQ(driver.AmplitudeJitterFreq(2), 200);
  EXPECT_TRUE(port->done());

  // A "---" reply is taken at once.
  Use(Wire().ask("READ:ATSC:JITT:VAL?", "---"));
  driver.MeasureFdJitterPhase();
  // Dashes form a single field, too few for a table, so all cells are empty. This is not a
  // failure: the read returns 0 and sends nothing more.
  EXPECT_EQ(driver.PhaseJitterValue(1), 0);
  EXPECT_EQ(Prefix(), "---");
  EXPECT_TRUE(port->done());
}

TEST_F(CxMeasure2, JitterApplication) {
  // No mode is set and no mode query is scripted, because this setting has no mode guard. On the
  // wire 1 stands for korFdJitterNoise and 0 for korFdJitterCW.
  Use(Wire()
          .cmd("SENS:ATSC:JITT:APPL 1")
          .cmd("SENS:ATSC:JITT:APPL 0")
          .ask("SENS:ATSC:JITT:APPL?", "1")
          .ask("SENS:ATSC:JITT:APPL?", "3")
          .unread("SENS:ATSC:JITT:APPL?", "CW"));
  driver.setMeasureFdJitterApplication(korFdJitterNoise);
  driver.setMeasureFdJitterApplication(korFdJitterCW);
  for (int value : {2, -1})
    ExpectRaises([&] { driver.setMeasureFdJitterApplication(static_cast<KorFdJitterApplications>(value)); },
                 kInvalid, "clsKorCx.MeasureFdJitterApplication", "MeasureFdJitterApplication value out of range");
  EXPECT_EQ(driver.MeasureFdJitterApplication(), korFdJitterNoise);
  EXPECT_EQ(driver.MeasureFdJitterApplication(), 3);  // not checked against the two
  // The receiver's reply has to be a number. A word such as "CW" cannot be read at any try and
  // ends in a failed query, not in a default value.
  ExpectRaises([&] { driver.MeasureFdJitterApplication(); }, kQueryFailed, "clsKorCx.MeasureFdJitterApplication",
               "Get MeasureFdJitterApplication failed");
  EXPECT_TRUE(port->done());
}


// ---------------------------------------------------------------- end to end

// The driver over the real TCP/IP port against the receiver simulator (firmware 5.05):
// the members in the measurement modes the measurement process uses them in.
using CxMeasure2OnSimulator = CxOnSimulator;

TEST_F(CxMeasure2OnSimulator, SpectrumSegmentsPilotResponsesGhostPatternAndJitter) {
  driver.setOnLine(true);
  // An assertion and not an expectation: without a connection every check below would fail and
  // hide the real cause.
  ASSERT_TRUE(driver.OnLine());

  // Spectrum: the span set start first, then both shoulders.
  driver.setMeasureMode(korSP_2);
  // Each setter is checked against the other end as the receiver holds it at that moment, so the
  // stop of 4 MHz is judged against the -4 MHz set just before.
  driver.setMeasureFdSpectrumStartFreq(-4000000);
  driver.setMeasureFdSpectrumStopFreq(4000000);
  EXPECT_EQ(driver.MeasureFdSpectrumStartFreq(), -4000000);
  EXPECT_EQ(driver.MeasureFdSpectrumStopFreq(), 4000000);
  EXPECT_EQ(driver.MeasureFdSpectrumShoulderLower(), -42.3);
  EXPECT_EQ(driver.MeasureFdSpectrumShoulderUpper(), -41.8);
  driver.setMeasureFdSpectrumDetector(korMAX);
  EXPECT_EQ(driver.MeasureFdSpectrumDetector(), korMAX);
  driver.setMeasureFdSpectrumAverageCount(16);
  EXPECT_EQ(driver.MeasureFdSpectrumAverageCount(), 16);
  EXPECT_EQ(driver.MeasureFdSpectrumAverage(), 10);  // ten sweeps a look, up to the count
  EXPECT_EQ(driver.MeasureFdSpectrumAverage(), 16);
  // Zero switches averaging off, and the read then reports 0 without asking for the 16 set before.
  driver.setMeasureFdSpectrumAverageCount(0);
  EXPECT_EQ(driver.MeasureFdSpectrumAverageCount(), 0);

  // Segment errors, then the pilot value behind the equaliser check.
  driver.setMeasureMode(korNORM);
  EXPECT_EQ(driver.MeasureSegErrRatio(), 1.5e-6);
  EXPECT_EQ(driver.MeasureSegErrPerSec(), 3);
  driver.setMeasureMode(korPV);
  EXPECT_EQ(driver.MeasureVsbPvPilotValue(), 1.25);
  EXPECT_EQ(driver.MeasureVsbPvAmplErr(), 0.08);
  EXPECT_EQ(driver.Postfix().ToString(), "(dB)");
  EXPECT_EQ(driver.MeasureVsbPvSigPilotRatio(), 11.32);
  driver.setSpecFuncEqualizer(korEqualizerFreeze);
  EXPECT_THROW(driver.MeasureVsbPvPilotValue(), VelError);
  // The equaliser has to be ON again, not just unfrozen, because the ghost pattern fetch further
  // down refuses every other state.
  driver.setSpecFuncEqualizer(korEqualizerOn);

  // Responses with the peak detector.
  driver.setMeasureMode(korAPH);
  driver.setMeasureFdDetector(korFdPEAK);
  EXPECT_EQ(driver.MeasureFdDetector(), korFdPEAK);
  EXPECT_EQ(driver.MeasureFdPhaseResponse(), 2.4);
  EXPECT_EQ(driver.MeasureFdAmplitudeResponse(), -0.61);
  driver.setMeasureMode(korAGD);
  // The detector is set again after the change of mode, so that the group delay below does not
  // depend on whether the receiver keeps the setting across modes.
  driver.setMeasureFdDetector(korFdPEAK);
  EXPECT_EQ(driver.MeasureFdGroupDelayResponse(), 0.11);

  // Ghost pattern: ten echoes; one query for all reads.
  driver.setMeasureMode(korEPAT);
  driver.setMeasureTdEchoPatRange(korFULL);
  driver.setMeasureTdEchoPatNumValues(korOn);
  driver.setMeasureTdEchoPatScale(korMicroSec);
  EXPECT_EQ(driver.MeasureTdEchoPatRange(), korFULL);
  EXPECT_EQ(driver.MeasureTdEchoPatNumValues(), korOn);
  EXPECT_EQ(driver.MeasureTdEchoPatScale(), korMicroSec);
  driver.MeasureTdGhostPattern();
  // The count is taken after the explicit fetch. Comparing it after the indexed reads proves that
  // all of them were served from the kept pattern.
  const int before = rx.Count("READ:ATSC:EPATTERN:PEAK?");
  EXPECT_EQ(driver.GhostPatternAtten(1), -18.5);
  EXPECT_EQ(driver.GhostPatternDelay(2), 3.5);
  EXPECT_EQ(driver.GhostPatternDelay(3), 7.75);
  EXPECT_EQ(driver.GhostPatternAtten(4), -33.6);
  EXPECT_EQ(driver.GhostPatternDelay(10), -5.2);
  EXPECT_EQ(driver.Prefix().ToString(), "");
  EXPECT_EQ(rx.Count("READ:ATSC:EPATTERN:PEAK?"), before);
  // The scale changes the receiver's delays, not the pattern the driver kept.
  driver.setMeasureTdEchoPatScale(korKilometres);
  // The kept delay is still in microseconds although the scale is now kilometres. After a change
  // of scale the pattern has to be measured again before delays are read.
  EXPECT_EQ(driver.GhostPatternDelay(2), 3.5);
  driver.MeasureTdGhostPattern();
  // The new fetch brings the delay in kilometres: 3.5 microseconds at about 0.3 km per microsecond
  // give 1.05 km.
  EXPECT_EQ(driver.GhostPatternDelay(2), 1.05);
  driver.setMeasureTdEmInterval(kor4hrs);
  EXPECT_EQ(driver.MeasureTdEmInterval(), kor4hrs);

  // Jitter: both tables from the amplitude-jitter mode, kept across going off-line
  // and on-line again.
  driver.setMeasureMode(korAJIT);
  driver.setMeasureFdJitterApplication(korFdJitterNoise);
  EXPECT_EQ(driver.MeasureFdJitterApplication(), korFdJitterNoise);
  // This read and the next one each trigger a measurement, one for the amplitude table and one for
  // the phase table.
  EXPECT_EQ(driver.AmplitudeJitterValue(1), 0.624);
  EXPECT_EQ(driver.PhaseJitterFreq(7), 10000);
  driver.setOnLine(false);
  driver.setOnLine(true);
  ASSERT_TRUE(driver.OnLine());
  // These cells were not read before the reconnection. They can be served without a query because
  // a measurement stores the whole table and going off-line does not discard it.
  EXPECT_EQ(driver.AmplitudeJitterFreq(4), 1000);
  EXPECT_EQ(driver.PhaseJitterValue(2), 0.732);
  // Two queries for four reads: one for each table and none after the reconnection.
  EXPECT_EQ(rx.Count("READ:ATSC:JITT:VAL?"), 2);

  // The simulator's own error list must be empty as well, since a command that it rejected need
  // not have shown up in any value checked above.
  EXPECT_TRUE(rx.Errors().empty());
}

}  // namespace
}  // namespace vel::test
