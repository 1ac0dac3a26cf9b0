// clsKorDx against the scripted port: the echo pattern and the jitter tables fetched
// with one query, the responses' wait for a pair, the spectrum's span ends and
// averaging count.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/trasso/Trasso.h"
#include "tests/driver/dx_fixture.h"

namespace vel::test {
namespace {

using namespace vel::driver::dx;

constexpr const char* kEcho = "READ:QAM:EPATTERN:PEAK?";
// The equaliser state is asked for before each echo-pattern query. Only the reply ON lets the
// measurement go on; FRE and OFF are refused before the pattern itself is requested.
constexpr const char* kEqualizer = "SENSE:QAM:EQU?";
// Amplitude and phase jitter are fetched with this same query, so the driver must file the reply
// by the member that asked. The text on the wire does not tell the two apart.
constexpr const char* kJitter = "READ:QAM:JITT?";
// One reply carries two numbers. The first is the amplitude; the second is the phase in korAPH and
// the group delay in korAGD.
constexpr const char* kResponse = "READ:QAM:AMPL_PHAS_GD:VALUE?";

// "f1,f2,...,fn".
std::string Fields(int n) {
  // Field i holds the value i, so an expected value also names the position it was read from.
  // Fields(3) gives "1,2,3", and pair n of a table sits in fields 2n-1 and 2n, so pair 10 must
  // read 19 and 20.
  std::string s;
  for (int i = 1; i <= n; ++i) s += (i > 1 ? "," : "") + std::to_string(i);
  return s;
}

// The prefix belongs to the driver's latest read, so it has to be checked right after the read it
// describes and before the next one.
std::string Prefix(DxState& d) { return d.Prefix().ToString(); }

// Tests select a mode, hand the port the exact exchanges they expect, call the driver, and then
// ask done() whether the script was used up. An empty script therefore proves that a call was
// refused, or served from a stored table, without touching the receiver. The equaliser query comes
// before the pattern query in EchoWire because the driver sends them in that order.
class DxTables : public DxTest {
 protected:
  // The exchanges of one echo-pattern measurement with the equaliser on.
  static Wire EchoWire(const std::string& reply) { return Wire().ask(kEqualizer, "ON").ask(kEcho, reply); }
};

// ---------------------------------------------------------------- echo pattern

TEST_F(DxTables, EchoPatternKeepsTenPairsOnlyFromAWholeReply) {
  // The two lists pick out the entries worth checking, by their index counted from 1. An empty
  // atten list has a meaning of its own: the reply was too short, and the entries are expected as
  // 0 with the prefix "---".
  struct Case {
    const char* what;
    std::string reply;
    std::vector<std::pair<int, double>> atten;  // index, value; none: every entry "---"
    std::vector<std::pair<int, double>> delay;
  };
  // Twenty fields make ten pairs. Nineteen are one short and fill nothing, not even the nine
  // complete pairs, while the two extra fields of 22 are ignored. The quoted reply also has 20
  // fields: " -12.5 ", "2.5", an empty one, then 1 to 17. Its third field is the attenuation of
  // pair 2, so that entry reads 0 with dashes.
  const Case cases[] = {
      {"20 fields", Fields(20), {{1, 1}, {10, 19}}, {{1, 2}, {10, 20}}},
      {"19 fields", Fields(19), {}, {}},
      {"22 fields", Fields(22), {{1, 1}, {10, 19}}, {{1, 2}, {10, 20}}},
      {"quoted, blanks, empty", "\" -12.5 ,2.5," + std::string(",") + Fields(17) + "\"", {{1, -12.5}, {2, 0}},
       {{1, 2.5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InMode(korEPAT);
    Use(EchoWire(c.reply));
    driver.MeasureTdEchoPattern();
    // The flag says that a measurement was made, not that the table was filled. It is true after
    // 19 fields too, which is why the reads below do not send the query again.
    EXPECT_TRUE(driver.mblnEchoPatternValid);
    // The retry limit must be back at 10 whatever the reply was, since the driver's other queries
    // rely on it for their repeats.
    EXPECT_EQ(driver.mintRetryLimit, 10);
    if (c.atten.empty()) {
      for (int i : {1, 5, 10}) {
        EXPECT_EQ(driver.EchoPatternAtten(i), 0);
        EXPECT_EQ(Prefix(driver), "---");
        EXPECT_EQ(driver.EchoPatternDelay(i), 0);
        EXPECT_EQ(Prefix(driver), "---");
      }
    }
    for (const auto& [i, v] : c.atten) {
      EXPECT_EQ(driver.EchoPatternAtten(i), v) << i;
      // Only entry 2 of the quoted case comes from an empty field. A value of 0 alone could be a
      // real reading, so the prefix is what marks it as missing.
      EXPECT_EQ(Prefix(driver), i == 2 && c.reply[0] == '"' ? "---" : "") << i;
    }
    for (const auto& [i, v] : c.delay) {
      EXPECT_EQ(driver.EchoPatternDelay(i), v) << i;
      EXPECT_EQ(Prefix(driver), "");
    }
    EXPECT_TRUE(port->done());  // one query served every read
  }
}

TEST_F(DxTables, EchoPatternQueryGoesOutOnceEvenForDashes) {
  // A table's "---" fields are taken at once, without a repeat or a wait.
  InMode(korEPAT);
  // The two dashes and 18 numbers add up to 20 fields, so the table is filled. Pair 1 holds the
  // dashes, and the attenuation of pair 2 is the third field, which has the value 1.
  Use(EchoWire("---,---," + Fields(18)));
  driver.MeasureTdEchoPattern();
  EXPECT_EQ(Waited(), 0);
  EXPECT_EQ(driver.EchoPatternAtten(1), 0);
  EXPECT_EQ(Prefix(driver), "---");
  EXPECT_EQ(driver.EchoPatternAtten(2), 1);
  EXPECT_TRUE(port->done());
}

TEST_F(DxTables, EchoPatternRefusalsLeaveTheStoredPattern) {
  InMode(korEPAT);
  Use(EchoWire(Fields(20)));
  driver.MeasureTdEchoPattern();

  InMode(korNORM);
  // With nothing in the script, any query would break the test, so the mode has to be checked
  // before the equaliser is asked for.
  Use(FakePort::Script{});
  ExpectRaises([&] { driver.MeasureTdEchoPattern(); }, kWrongMode, "clsKorDx.MeasureTdEchoPattern",
               "Wrong measurement mode selected");
  // A new measurement mode keeps the pattern: read without a query.
  EXPECT_EQ(driver.EchoPatternDelay(3), 6);

  InMode(korEPAT);
  for (const char* word : {"FRE", "OFF"}) {
    // Here the equaliser query does go out and the pattern query must not. The flag stays true, so
    // the pattern measured earlier remains readable after the refusal.
    Use(Wire().ask(kEqualizer, word));
    ExpectRaises([&] { driver.MeasureTdEchoPattern(); }, kWrongMode, "clsKorDx.MeasureTdEchoPattern",
                 "Wrong equalizer mode selected");
    EXPECT_TRUE(driver.mblnEchoPatternValid);
    EXPECT_TRUE(port->done());
  }

  // A new frequency drops it: the next read measures again.
  Use(Wire().cmd("SENSE:FREQUENCY:CENTER 474000000").ask(kEqualizer, "ON").ask(kEcho, Fields(20)));
  driver.setRF(474000000);
  // The flag drops with the frequency change itself. The read that follows then finds no valid
  // pattern and sends both queries, which are the last two exchanges of the script.
  EXPECT_FALSE(driver.mblnEchoPatternValid);
  EXPECT_EQ(driver.EchoPatternDelay(3), 6);
  EXPECT_TRUE(port->done());
}

TEST_F(DxTables, EchoPatternIndexAndFailures) {
  // Out of range, after the measurement it needed.
  InMode(korEPAT);
  // 0 and 11 are the nearest indexes outside 1 to 10. Clearing the flag forces a measurement, and
  // the used-up script shows that the index is judged only after it.
  for (int index : {0, 11}) {
    driver.mblnEchoPatternValid = false;
    Use(EchoWire(Fields(20)));
    ExpectRaises([&] { driver.EchoPatternAtten(index); }, kQueryFailed, "clsKorDx.EchoPatternAtten",
                 "Get EchoPatternAtten: index value out of range");
    EXPECT_TRUE(port->done());
  }
  // The last round of the loop left a valid pattern, so this refusal needs no query and the empty
  // script is enough.
  Use(FakePort::Script{});
  ExpectRaises([&] { driver.EchoPatternDelay(11); }, kQueryFailed, "clsKorDx.EchoPatternDelay",
               "Get EchoPatternDelay: index value out of range");
  // A pattern that was never filled has no value, not a zero.
  DxState fresh;
  fresh.Attach(port);
  // Setting the flag by hand skips the measurement and leaves the table empty. That is a different
  // state from a short reply, which stores dashes and reads as 0.
  fresh.mblnEchoPatternValid = true;
  ExpectRaises([&] { fresh.EchoPatternDelay(1); }, kQueryFailed, "clsKorDx.EchoPatternDelay",
               "Get EchoPatternDelay: no value available");
  // During a stop the index is not looked at.
  run.Stop();
  // Index 11 was refused a moment ago, but with a stop requested the read returns 0 quietly, so a
  // stopped run does not end in an index error.
  EXPECT_EQ(driver.EchoPatternAtten(11), 0);
  run.Reset();

  // A failed query: the receiver's text, the retry limit put back, nothing kept.
  driver.mblnEchoPatternValid = false;
  Use(Wire().ask(kEqualizer, "ON").refused(kEcho));
  ExpectRaises([&] { driver.MeasureTdEchoPattern(); }, kQueryFailed, "clsKorDx.MeasureTdEchoPattern",
               "Get MeasureTdEchoPattern failed.  Error : " + kReceiverError);
  EXPECT_EQ(driver.mintRetryLimit, 10);
  EXPECT_FALSE(driver.mblnEchoPatternValid);
  EXPECT_TRUE(port->done());
}

// ---------------------------------------------------------------- jitter

TEST_F(DxTables, JitterTablesKeepSevenPairsOnlyFromAWholeReply) {
  struct Case {
    const char* what;
    std::string reply;
    bool filled;
  };
  // Seven pairs need 14 fields. Thirteen fill nothing, the surplus of 16 is dropped, and quotes
  // round the whole reply do not count as part of the first or last field.
  const Case cases[] = {{"14 fields", Fields(14), true}, {"13 fields", Fields(13), false},
                        {"16 fields", Fields(16), true}, {"quoted", "\"" + Fields(14) + "\"", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InMode(korAJIT);
    Use(Wire().ask(kJitter, c.reply));
    driver.MeasureFdJitterAmplitude();
    // As with the echo pattern, a short reply still counts as measured. The reads below get 0 with
    // dashes from the table and no second query.
    EXPECT_TRUE(driver.mblnAmplitudeJitterValid);
    EXPECT_EQ(driver.mintRetryLimit, 10);
    EXPECT_EQ(driver.AmplitudeJitterValue(1), c.filled ? 1 : 0);
    EXPECT_EQ(Prefix(driver), c.filled ? "" : "---");
    // The value comes first in a pair and the frequency second, so the frequency of pair 7 is
    // field 14.
    EXPECT_EQ(driver.AmplitudeJitterFreq(7), c.filled ? 14 : 0);
    EXPECT_EQ(Prefix(driver), c.filled ? "" : "---");
    EXPECT_TRUE(port->done());
  }
  // The phase table is its own: untouched by the amplitude measurement, and the reverse.
  EXPECT_FALSE(driver.mblnPhaseJitterValid);
  // Fields 13 and 14 are a blank and dashes, which make up pair 7, and both read as missing. The
  // value of pair 6 is field 11. The first read triggers the measurement and the other three use
  // its table.
  Use(Wire().ask(kJitter, "\"" + Fields(12) + ", ,---"));
  EXPECT_EQ(driver.PhaseJitterValue(6), 11);
  EXPECT_EQ(driver.PhaseJitterValue(7), 0);
  EXPECT_EQ(Prefix(driver), "---");
  EXPECT_EQ(driver.PhaseJitterFreq(7), 0);
  EXPECT_EQ(Prefix(driver), "---");
  // The amplitude table still holds 14 from the last case above, although the phase measurement
  // sent the very same query.
  EXPECT_EQ(driver.AmplitudeJitterFreq(7), 14);
  EXPECT_EQ(Waited(), 0);
  EXPECT_TRUE(port->done());
}

TEST_F(DxTables, JitterModeIndexAndFailures) {
  // Both tables are measured in korAJIT only, also during a stop.
  for (bool stop : {false, true}) {
    InMode(korPJIT);
    Use(FakePort::Script{});
    if (stop) run.Stop();
    ExpectRaises([&] { driver.MeasureFdJitterPhase(); }, kWrongMode, "clsKorDx.MeasureFdJitterPhase",
                 "Wrong measurement mode selected");
    // Reading an entry of an unmeasured table starts the measurement, so the refusal carries the
    // name of the measuring member and not of the entry that was asked for.
    ExpectRaises([&] { driver.AmplitudeJitterValue(1); }, kWrongMode, "clsKorDx.MeasureFdJitterAmplitude",
                 "Wrong measurement mode selected");
    run.Reset();
  }
  InMode(korAJIT);
  Use(Wire().ask(kJitter, Fields(14)));
  ExpectRaises([&] { driver.PhaseJitterFreq(8); }, kQueryFailed, "clsKorDx.PhaseJitterFreq",
               "Get PhaseJitterFreq: index value out of range");
  // The index 8 was refused after the table had been measured, so the measurement is kept and a
  // later read with a good index needs no query.
  EXPECT_TRUE(driver.mblnPhaseJitterValid);
  // A table that was never filled.
  driver.mblnAmplitudeJitterValid = true;
  ExpectRaises([&] { driver.AmplitudeJitterValue(2); }, kQueryFailed, "clsKorDx.AmplitudeJitterValue",
               "Get AmplitudeJitterValue: no value available");

  // A failed query puts the retry limit back; a stopped one leaves the table to be
  // measured again.
  driver.mblnAmplitudeJitterValid = false;
  Use(Wire().refused(kJitter));
  ExpectRaises([&] { driver.MeasureFdJitterAmplitude(); }, kQueryFailed, "clsKorDx.MeasureFdJitterAmplitude",
               "Get MeasureFdJitterAmplitude failed.  Error : " + kReceiverError);
  EXPECT_EQ(driver.mintRetryLimit, 10);
  EXPECT_FALSE(driver.mblnAmplitudeJitterValid);
  EXPECT_TRUE(port->done());
  driver.mblnPhaseJitterValid = false;
  bool stopped = false;
  // The stop arrives while the jitter query is being answered, and the answer itself is complete.
  // This shows that the driver drops a good reply when a stop was requested, instead of storing
  // it. Error-queue reads are answered first so that they do not trigger the stop.
  UseRule([this, &stopped](const std::string& cmd) -> std::optional<std::string> {
    if (cmd == "SYST:ERR?") return "0,\"No error\"";
    if (!stopped) run.Stop();
    stopped = true;
    return Fields(14);
  });
  EXPECT_EQ(driver.PhaseJitterValue(1), 0);
  EXPECT_FALSE(driver.mblnPhaseJitterValid);
  run.Reset();
  // With the stop reset, the flag is still false and the table is fetched again. The value of pair
  // 2 is field 3, and the count below shows one query for each attempt.
  EXPECT_EQ(driver.PhaseJitterValue(2), 3);
  EXPECT_EQ(Sent(*port, kJitter), 2);
}

// ---------------------------------------------------------------- responses

TEST_F(DxTables, ResponsesReadTheirNumberOfThePairInTheirModes) {
  // A NaN in value marks a mode in which the member must refuse, and only those rows need the
  // member's name for the error source.
  struct Case {
    const char* what;
    KorMeasureModes mode;
    std::function<double(DxState&)> read;
    double value;  // NaN: refused
    const char* member;
  };
  const Case cases[] = {
      {"amplitude in APH", korAPH, [](DxState& d) { return d.MeasureFdAmplitudeResponse(); }, -0.4, ""},
      {"amplitude in AGD", korAGD, [](DxState& d) { return d.MeasureFdAmplitudeResponse(); }, -0.4, ""},
      {"phase in APH", korAPH, [](DxState& d) { return d.MeasureFdPhaseResponse(); }, 2.1, ""},
      {"group delay in AGD", korAGD, [](DxState& d) { return d.MeasureFdGroupDelayResponse(); }, 2.1, ""},
      {"phase in AGD", korAGD, [](DxState& d) { return d.MeasureFdPhaseResponse(); }, kNaN, "MeasureFdPhaseResponse"},
      {"group delay in APH", korAPH, [](DxState& d) { return d.MeasureFdGroupDelayResponse(); }, kNaN,
       "MeasureFdGroupDelayResponse"},
      {"amplitude in NORM", korNORM, [](DxState& d) { return d.MeasureFdAmplitudeResponse(); }, kNaN,
       "MeasureFdAmplitudeResponse"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InMode(c.mode);
    // NaN is not equal to itself, so the refused rows have to be recognised with isnan and not by
    // comparison.
    if (std::isnan(c.value)) {
      Use(FakePort::Script{});
      ExpectRaises([&] { c.read(driver); }, kWrongMode, std::string("clsKorDx.") + c.member,
                   "Wrong measurement mode selected");
    } else {
      // A single number means the response is still being measured: asked again 1 s later.
      Use(Wire().ask(kResponse, "-0.4").ask(kResponse, "-0.4,2.1 (dB)"));
      EXPECT_EQ(c.read(driver), c.value);
      EXPECT_EQ(Waited(), 1);
      EXPECT_EQ(Prefix(driver), "");
    }
    EXPECT_TRUE(port->done());
  }
}

TEST_F(DxTables, ResponseGivesUpAfterTenTries) {
  InMode(korAPH);
  UseRule(Always("7.5"));
  ExpectRaises([&] { driver.MeasureFdPhaseResponse(); }, kQueryFailed, "clsKorDx.MeasureFdPhaseResponse",
               "Invalid Kor response string (7.5)");
  EXPECT_EQ(Sent(*port, kResponse), 10);
  // Ten tries cost ten seconds, so the last try is followed by a wait as well before the member
  // gives up.
  EXPECT_EQ(Waited(), 10);
}

// ---------------------------------------------------------------- spectrum

TEST_F(DxTables, SpanEndsAreCheckedAgainstTheOtherEndAndSentInMegahertz) {
  // Values are given in hertz while the receiver's ends and the commands are in megahertz. A null
  // command means that the other end is read and then nothing is sent.
  struct Case {
    bool start;
    double value;
    const char* other;    // the other end as the receiver holds it, MHz
    const char* command;  // nullptr: refused
  };
  // The rows sit on both sides of the limits. With the stop at 4.00 MHz a start of 2660000 Hz
  // passes, and 1 Hz more is refused. A start of 0 is refused against 1.00 but passes against
  // 2.00, so the distance between the ends counts. In the commands a positive number has a blank
  // where the minus would stand, hence two spaces, and 600000 is written .6 without a leading
  // zero.
  const Case cases[] = {
      {true, -4480000, "4.00", "SENS:QAM:SPEC:FREQ:STAR -4.48"},
      {true, -4480001, "4.00", nullptr},
      {true, 2660000, "4.00", "SENS:QAM:SPEC:FREQ:STAR  2.66"},
      {true, 2660001, "4.00", nullptr},
      {true, -2500000, "4.00", "SENS:QAM:SPEC:FREQ:STAR -2.5"},
      {true, 0, "1.00", nullptr},
      {true, 0, "2.00", "SENS:QAM:SPEC:FREQ:STAR  0"},
      {false, 4480000, "-4.00", "SENS:QAM:SPEC:FREQ:STOP  4.48"},
      {false, 4480001, "-4.00", nullptr},
      {false, 4000000, "-4.00", "SENS:QAM:SPEC:FREQ:STOP  4"},
      {false, 600000, "-4.00", "SENS:QAM:SPEC:FREQ:STOP  .6"},
      {false, 500000, "-.50", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value));
    InMode(korSP_1);
    // Each setter asks for the opposite end, because a value can only be judged against the end
    // that stays as it is.
    const char* read = c.start ? "SENS:QAM:SPEC:FREQ:STOP?" : "SENS:QAM:SPEC:FREQ:STAR?";
    const std::string member = c.start ? "MeasureFdSpectrumStartFreq" : "MeasureFdSpectrumStopFreq";
    auto let = [&] {
      c.start ? driver.setMeasureFdSpectrumStartFreq(c.value) : driver.setMeasureFdSpectrumStopFreq(c.value);
    };
    if (c.command) {
      Use(Wire().ask(read, c.other).cmd(c.command));
      let();
    } else {
      Use(Wire().ask(read, c.other));
      ExpectRaises(let, kInvalid, "clsKorDx." + member, member + " value out of range");
    }
    EXPECT_TRUE(port->done());
  }
  // During a stop the value goes out unchecked.
  Use(Wire().ask("SENS:QAM:SPEC:FREQ:STAR?", "-4.00").cmd("SENS:QAM:SPEC:FREQ:STOP  9"));
  run.Stop();
  driver.setMeasureFdSpectrumStopFreq(9000000);
  run.Reset();
  EXPECT_TRUE(port->done());
  // The other end's failed read is that read's own failure.
  Use(Wire().refused("SENS:QAM:SPEC:FREQ:STOP?"));
  // The source names the stop frequency although the start was being set, because the error comes
  // from the inner read and is passed on unchanged.
  ExpectRaises([&] { driver.setMeasureFdSpectrumStartFreq(0); }, kQueryFailed, "clsKorDx.MeasureFdSpectrumStopFreq",
               "Get MeasureFdSpectrumStopFreq failed.  Error : " + kReceiverError);
  // Outside the spectrum modes nothing is read.
  InMode(korAJIT);
  Use(FakePort::Script{});
  ExpectRaises([&] { driver.setMeasureFdSpectrumStartFreq(0); }, kWrongMode, "clsKorDx.MeasureFdSpectrumStartFreq",
               "Wrong measurement mode selected");
}

TEST_F(DxTables, AverageCountSwitchesAveragingAndReadsTheCountOnlyWhileOn) {
  // Zero means no averaging and sends a single command. Any other accepted count switches
  // averaging on first and then sends the number; 999 is the largest that passes.
  const std::pair<int16_t, Wire> lets[] = {
      {0, Wire().cmd("SENS:QAM:SPEC:AVG OFF")},
      {50, Wire().cmd("SENS:QAM:SPEC:AVG ON").cmd("SENS:QAM:SPEC:AVG:COUN 50")},
      {999, Wire().cmd("SENS:QAM:SPEC:AVG ON").cmd("SENS:QAM:SPEC:AVG:COUN 999")},
  };
  for (const auto& [count, wire] : lets) {
    SCOPED_TRACE(count);
    InMode(korAJIT);
    Use(wire);
    driver.setMeasureFdSpectrumAverageCount(count);
    EXPECT_TRUE(port->done());
  }
  // The empty script covers the three refusals that follow, so both the range and the mode are
  // checked before anything is sent.
  Use(FakePort::Script{});
  for (int16_t count : {int16_t{1000}, int16_t{-1}})
    ExpectRaises([&] { driver.setMeasureFdSpectrumAverageCount(count); }, kInvalid,
                 "clsKorDx.MeasureFdSpectrumAverageCount", "MeasureFdSpectrumAverageCount value out of range");
  InMode(korNORM);
  ExpectRaises([&] { driver.setMeasureFdSpectrumAverageCount(50); }, kWrongMode,
               "clsKorDx.MeasureFdSpectrumAverageCount", "Wrong measurement mode selected");
  // The first command failed: the count does not follow.
  InMode(korSP_3);
  Use(Wire().refused("SENS:QAM:SPEC:AVG ON"));
  ExpectRaises([&] { driver.setMeasureFdSpectrumAverageCount(50); }, kCommandFailed,
               "clsKorDx.MeasureFdSpectrumAverageCount",
               "Let MeasureFdSpectrumAverageCount failed.  Error : " + kReceiverError);
  EXPECT_TRUE(port->done());

  // The receiver may report the switch as a word or as a digit. OFF and 0 give the count 0 without
  // the second query; ON and 1 need it.
  const std::pair<Wire, int16_t> gets[] = {
      {Wire().ask("SENS:QAM:SPEC:AVG?", "OFF"), 0},
      {Wire().ask("SENS:QAM:SPEC:AVG?", "0"), 0},
      {Wire().ask("SENS:QAM:SPEC:AVG?", "ON").ask("SENS:QAM:SPEC:AVG:COUN?", "50"), 50},
      {Wire().ask("SENS:QAM:SPEC:AVG?", "1").ask("SENS:QAM:SPEC:AVG:COUN?", "12"), 12},
  };
  for (const auto& [wire, count] : gets) {
    InMode(korPJIT);
    Use(wire);
    EXPECT_EQ(driver.MeasureFdSpectrumAverageCount(), count);
    EXPECT_TRUE(port->done());
  }
}

}  // namespace
}  // namespace vel::test
