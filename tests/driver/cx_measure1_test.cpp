// clsKorCx measurements against the scripted port: level and signal quality, BER and
// lock states, transport-stream bit rate and noise generator, CCDF and crest factor, the
// alarm statistics and their decoder.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "driver/Cx/clsStatistics.h"
#include "platform/runtime/Runtime.h"
#include "platform/win/Locale.h"
#include "tests/driver/CxSettingsFixture.h"
#include "tests/driver/CxSimFixture.h"

namespace vel::test {
namespace {

using namespace vel::driver::cx;

// The number a read raises when its mode guard refuses. Tests compare it together with the
// member's source and the text "Wrong measurement mode selected", so a refusal can't be mistaken
// for a failed query.
constexpr int32_t kBadMode = vbObjectError + 2016;
// Durations are kept as fractions of a day, so one second is 1/86400. Ten minutes are 600/86400,
// about 0.00694.
constexpr double kSecond = 1.0 / 86400;

// The modes the guard test walks through, written out by hand. A mode added to the driver's
// enumeration is not tried against the guards until it is added here as well.
const std::vector<int32_t> kAllModes = {korUndefined, korNORM, korPAR, korCCDF, korSP_2, korCDI, korSP_1,
                                        korSP_3,      korAPH,  korAGD, korPOL,  korADIS, korEPAT, korEYEM,
                                        korHIST,      korHII,  korHIQ, korPV,   korAJIT, korPJIT, korCENV};

// A number read of the pattern: its name, query, the modes it runs in (empty: every mode)
// and whether its guard holds also during a stop request.
struct Read {
  // Goes into the expected error source and the "Get ... failed" text, so it has to match the
  // driver's spelling to the character.
  const char* name;
  const char* query;
  std::set<int32_t> modes;
  bool guardOnStop;
  // Takes the driver as an argument and returns a double, so one loop can run reads of different
  // result types. The two whole-number reads are cast in the table.
  std::function<double(clsKorCx&)> call;
};

// These sets mirror the driver's own guards. Their sizes matter too: the stop test expects one
// mode query per allowed mode, which is 7 for the quality reads and 3 for the crest reads.
// Changing a guard means changing the set and those counts together.
const std::set<int32_t> kQuality = {korNORM, korPAR, korAPH, korAGD, korPOL, korEPAT, korHIST};
const std::set<int32_t> kCrest = {korADIS, korCENV, korCCDF};
const std::set<int32_t> kPapr = {korCENV, korCCDF};

// Gives the table that drives the tests of the shared read pattern: reply splitting, mode guard,
// behaviour during a stop, and query failures. A new read that follows the pattern gets those
// checks by being added as a row.
const std::vector<Read>& Reads() {
  // Built at the first call and shared by the tests after it. That works because the lambdas
  // capture nothing: gtest makes a new fixture, and with it a new driver, for each test, so a
  // captured driver would dangle.
  static const std::vector<Read> reads = {
      {"MeasurePilotFreqOffset", "READ:ATSC:FREQ:OFFSET?", {korNORM}, false,
       [](clsKorCx& d) { return d.MeasurePilotFreqOffset(); }},
      {"MeasureRfLevel", "READ:RF:LEVEL?", {}, false, [](clsKorCx& d) { return d.MeasureRfLevel(); }},
      {"MeasureVsbMerRmsDb", "READ:ATSC:MER:RMS?", kQuality, false,
       [](clsKorCx& d) { return d.MeasureVsbMerRmsDb(); }},
      {"MeasureVsbMerRmsPct", "READ:ATSC:MERP:RMS?", kQuality, false,
       [](clsKorCx& d) { return d.MeasureVsbMerRmsPct(); }},
      {"MeasureVsbMerPeakPct", "READ:ATSC:MERP:PEAK?", {korPAR}, true,
       [](clsKorCx& d) { return d.MeasureVsbMerPeakPct(); }},
      {"MeasureVsbEvmPeak", "READ:ATSC:EVM:PEAK?", {korPAR}, false,
       [](clsKorCx& d) { return d.MeasureVsbEvmPeak(); }},
      {"MeasureVsbEvmRms", "READ:ATSC:EVM:RMS?", kQuality, false, [](clsKorCx& d) { return d.MeasureVsbEvmRms(); }},
      {"MeasureSymbolRateOffset", "READ:ATSC:SYMBOL:OFFSET?", {korNORM}, false,
       [](clsKorCx& d) { return d.MeasureSymbolRateOffset(); }},
      {"MeasureVsbPhaseJitter", "READ:ATSC:JITTER?", {korPAR}, false,
       [](clsKorCx& d) { return d.MeasureVsbPhaseJitter(); }},
      {"MeasureVsbSignalToNoiseRatio", "READ:ATSC:SIGNAL:NOISE?", {korPAR}, false,
       [](clsKorCx& d) { return d.MeasureVsbSignalToNoiseRatio(); }},
      {"MeasureBerBeforeRS", "READ:ATSC:BER:BRS?", {}, false, [](clsKorCx& d) { return d.MeasureBerBeforeRS(); }},
      {"MeasureBerAfterRS", "READ:ATSC:BER:ARS?", {}, false, [](clsKorCx& d) { return d.MeasureBerAfterRS(); }},
      {"MeasureTsBitrate", "READ:ATSC:TS:BITRATE?", {}, false, [](clsKorCx& d) { return d.MeasureTsBitrate(); }},
      {"MeasureCdAddNoiseCn ", "SENS:ATSC:NOISE?", {}, false, [](clsKorCx& d) { return d.MeasureCdAddNoiseCn(); }},
      {"MeasureCdSymbolCount", "SENS:ATSC:CD:INT:COUN?", {}, false,
       [](clsKorCx& d) { return static_cast<double>(d.MeasureCdSymbolCount()); }},
      {"MeasureTdCcdfCrestFactorMargin", "READ:ATSC:CREST:MARGIN?", kCrest, false,
       [](clsKorCx& d) { return d.MeasureTdCcdfCrestFactorMargin(); }},
      {"MeasureTdCcdfCrestFactorMax", "READ:ATSC:CREST:MAX?", kCrest, false,
       [](clsKorCx& d) { return d.MeasureTdCcdfCrestFactorMax(); }},
      {"MeasureTdCcdfCrestFactorCurrent", "READ:ATSC:CREST:CURRENT?", kCrest, false,
       [](clsKorCx& d) { return d.MeasureTdCcdfCrestFactorCurrent(); }},
      {"MeasureTdCrestFactorAqu", "READ:ATSC:CRES:ACQ?", kCrest, false,
       [](clsKorCx& d) { return static_cast<double>(d.MeasureTdCrestFactorAqu()); }},
      {"MeasureTdCcdfPapr", "READ:ATSC:CCDF:PAPR?", kPapr, true, [](clsKorCx& d) { return d.MeasureTdCcdfPapr(); }},
      {"MeasureTdCcdfPaprDelta", "READ:ATSC:CCDF:PAPR:DELT?", kPapr, true,
       [](clsKorCx& d) { return d.MeasureTdCcdfPaprDelta(); }},
  };
  return reads;
}

// The names in the error texts carry no blank, but the sources of MeasureCdAddNoiseCn's
// handler do: the table holds the name as the handler spells it.
std::string Source(const Read& r) { return std::string("clsKorCx.") + r.name; }

// A set is sorted, so this picks the allowed mode with the smallest numeric value, not the one
// written first in the table. For an unguarded read the choice has no effect on the guard, and
// korNORM merely fills the place.
int32_t AnAllowedMode(const Read& r) { return r.modes.empty() ? korNORM : *r.modes.begin(); }

// Fixture that fills the driver's copies of identity and measurement mode directly. With both
// marked valid, a read sends its own query without *IDN? or SENS:ATSC:MEAS? before or after it, so
// the scripts stay short. Tests about those queries clear the valid flag themselves.
class CxMeasure : public CxSettings {
 protected:
  CxMeasure() {
    // Firmware from 4.8 on: the pilot offset comes in Hz.
    driver.mstrIdentity = "QADMON,KOR,100123/004,5.05";
    // Without this flag the pilot offset read would send *IDN? after its own query, and scripts
    // that list only the measurement would no longer match. The version 5.05 in the text also
    // keeps that read unscaled, so "12" comes back as 12 like in the other rows.
    driver.mblnIdentityValid = true;
  }
  // Changes the driver's copy and sends nothing to the port, so it can be called before a script
  // is set up. Both fields are needed: with the flag false the stored mode is not used and the
  // guard asks the receiver.
  void SetMode(int32_t mode) {
    driver.mlngMeasureMode = mode;
    driver.mblnMeasureModeValid = true;
  }
  // Hands back the caught error for tests that check its parts separately, for example the number
  // without the source. Exceptions of other types pass through and fail the test in gtest.
  static VelError Raised(const std::function<void()>& call) {
    try {
      call();
    } catch (const VelError& e) {
      return e;
    }
    // The function returns a value, so the ASSERT macros, which leave with a plain return, can't
    // be used here. The failure is recorded and an error with number 0 is returned, so that the
    // caller's checks can still run.
    ADD_FAILURE() << "no error raised";
    return VelError(0, "", "");
  }
  std::string Prefix() { return driver.Prefix().ToString(); }
  std::string Postfix() { return driver.Postfix().ToString(); }
  std::string Response() { return driver.ResponseString().ToString(); }
};

// ---------------------------------------------------------------- the read pattern

TEST_F(CxMeasure, EachReadSendsItsQueryAndSplitsTheReply) {
  // The same reply goes through the whole table. "12 (dB)" is split at the blank into the value 12
  // and the postfix "(dB)", while the response text keeps the reply as it came.
  for (const Read& r : Reads()) {
    SCOPED_TRACE(r.name);
    SetMode(AnAllowedMode(r));
    Use(Wire().ask(r.query, "12 (dB)"));
    EXPECT_EQ(r.call(driver), 12);
    EXPECT_EQ(Prefix(), "");
    EXPECT_EQ(Postfix(), "(dB)");
    EXPECT_EQ(Response(), "12 (dB)");
    // The first reply is a usable number, so no repeat and no pause between repeats may happen.
    EXPECT_EQ(Waited(), 0);
    EXPECT_TRUE(port->done());
  }
}

// Runs the table against the full mode list, 21 reads by 21 modes. An allowed mode has to yield a
// value, and a refused one has to raise before anything is sent.
TEST_F(CxMeasure, TheGuardRefusesEveryModeOutsideTheMembersOwnWithoutAQuery) {
  for (const Read& r : Reads()) {
    for (int32_t mode : kAllModes) {
      SCOPED_TRACE(std::string(r.name) + " in mode " + std::to_string(mode));
      SetMode(mode);
      const bool allowed = r.modes.empty() || r.modes.count(mode) > 0;
      if (allowed) {
        Use(Wire().ask(r.query, ReadingReply(r.query, "3.5")));
        // The whole-number reads round half to even.
        const bool whole = r.name == std::string("MeasureTdCrestFactorAqu") ||
                           r.name == std::string("MeasureCdSymbolCount");
        // 3.5 becomes 4 under half-to-even and under plain rounding up alike, so this case doesn't
        // tell the two apart. The replies "2.5" and "98.5" in the symbol count and crest
        // acquisition tests do.
        EXPECT_EQ(r.call(driver), whole ? 4 : 3.5);
      } else {
        // An empty script stands for no traffic: the refusal has to come from the mode copy alone.
        Use(FakePort::Script{});
        // Cleared first, so that the "---" found afterwards was written by the refused call and is
        // not left over from an earlier round of the loop.
        driver.mstrPrefix = "";
        ExpectRaises([&] { r.call(driver); }, kBadMode, Source(r), "Wrong measurement mode selected");
        EXPECT_EQ(Prefix(), "---");
      }
      EXPECT_TRUE(port->done());
    }
  }
}

// During a stop most guarded reads let a wrong mode pass and send their query, but return 0
// without parsing the reply. The rows marked guardOnStop, the peak MER and the two PAPR reads,
// still refuse. Both ways leave "---" as the prefix.
TEST_F(CxMeasure, AStopRequestLiftsTheGuardExceptWhereItHoldsAndSkipsTheParse) {
  for (const Read& r : Reads()) {
    SCOPED_TRACE(r.name);
    if (r.modes.empty()) continue;
    SetMode(korSP_1);  // allowed by none of them
    run.Stop();
    driver.mstrPrefix = "";
    if (r.guardOnStop) {
      Use(FakePort::Script{});
      ExpectRaises([&] { r.call(driver); }, kBadMode, Source(r), "Wrong measurement mode selected");
    } else {
      // The query goes out once; its reply stays unread.
      Use(Wire().ask(r.query, "7.25 (dB)"));
      EXPECT_EQ(r.call(driver), 0);
      EXPECT_EQ(Response(), "");  // unparsed
    }
    EXPECT_EQ(Prefix(), "---");
    EXPECT_TRUE(port->done());
    // A stop stays in force until it is reset, so it is lifted here to let the next read begin
    // under normal conditions.
    run.Reset();
  }
}

// A stopped read touches one of the three reply texts: the prefix becomes "---", while postfix and
// response keep what the last parsed reply left. A caller that shows them after a stop sees
// "(dBuV)" and "<1.5 (dBuV)" from the earlier level read, whatever it measured since.
TEST_F(CxMeasure, ReadsDuringAStopReturnZeroAndKeepThePreviousParse) {
  Use(Wire().ask("READ:RF:LEVEL?", "<1.5 (dBuV)"));
  EXPECT_EQ(driver.MeasureRfLevel(), 1.5);
  EXPECT_EQ(Prefix(), "<");
  run.Stop();
  for (const Read& r : Reads()) {
    SCOPED_TRACE(r.name);
    // With an allowed mode even the reads whose guard holds during a stop get as far as their
    // query, so the whole table can share one expectation.
    SetMode(AnAllowedMode(r));
    Use(Wire().ask(r.query, "99"));
    EXPECT_EQ(r.call(driver), 0);
    EXPECT_EQ(Prefix(), "---");
    EXPECT_EQ(Postfix(), "(dBuV)");
    EXPECT_EQ(Response(), "<1.5 (dBuV)");
    EXPECT_TRUE(port->done());
  }
}

// The valid flag, not the stored mode, decides whether the receiver is asked. The script holds a
// single mode query, so a guard that asked again at its second comparison would find the
// measurement query next in line and fail.
TEST_F(CxMeasure, TheGuardAsksForTheModeOnceAndThenUsesTheCopy) {
  // No copy: the first mode read asks, the six further ones of MER's guard use it.
  Use(Wire().ask("SENS:ATSC:MEAS?", "HIST").ask("READ:ATSC:MER:RMS?", "30.5"));
  driver.mblnMeasureModeValid = false;
  EXPECT_EQ(driver.MeasureVsbMerRmsDb(), 30.5);
  EXPECT_TRUE(driver.mblnMeasureModeValid);
  EXPECT_TRUE(port->done());

  // A refused mode asked of the receiver: no measurement query.
  Use(Wire().ask("SENS:ATSC:MEAS?", "NORM"));
  driver.mblnMeasureModeValid = false;
  ExpectRaises([&] { driver.MeasureTdCcdfPapr(); }, kBadMode, "clsKorCx.MeasureTdCcdfPapr",
               "Wrong measurement mode selected");
  EXPECT_TRUE(port->done());

  // The receiver's "0" (no measurement) fails every guard.
  UseRule(Always("0"));
  driver.mblnMeasureModeValid = false;
  ExpectRaises([&] { driver.MeasureVsbEvmRms(); }, kBadMode, "clsKorCx.MeasureVsbEvmRms",
               "Wrong measurement mode selected");
  // Counts the measurement query itself, since the rule answers whatever is sent and has no end of
  // script to check.
  EXPECT_EQ(Sent(*port, "READ:ATSC:EVM:RMS?"), 0);
}

// The expected counts are the sizes of the guards' mode sets. The receiver answers CCDF, which is
// one of the three crest modes, yet that read still asks three times: the comparisons are all
// carried out and don't end at a match.
TEST_F(CxMeasure, DuringAStopEachModeReadOfTheGuardAsksAgain) {
  // A stop leaves the copy invalid, so every comparison reads the mode anew: one read
  // per allowed mode.
  const std::tuple<std::function<double()>, const char*, int> cases[] = {
      {[&] { return driver.MeasureVsbMerRmsDb(); }, "READ:ATSC:MER:RMS?", 7},
      {[&] { return driver.MeasureTdCcdfCrestFactorMax(); }, "READ:ATSC:CREST:MAX?", 3},
      {[&] { return driver.MeasureVsbEvmPeak(); }, "READ:ATSC:EVM:PEAK?", 1},
  };
  for (const auto& [call, query, modeReads] : cases) {
    SCOPED_TRACE(query);
    UseRule(Always("CCDF"));
    // The copy has to be invalid before the stop begins. A valid copy would be used as it stands,
    // and no mode query would be counted.
    driver.mblnMeasureModeValid = false;
    run.Stop();
    EXPECT_EQ(call(), 0);
    EXPECT_EQ(Sent(*port, "SENS:ATSC:MEAS?"), modeReads);
    EXPECT_EQ(Sent(*port, query), 1);
    EXPECT_FALSE(driver.mblnMeasureModeValid);
    run.Reset();
  }
}

// An error from the nested mode read keeps its own source and text and is not reworded as a
// failure of the measurement. The identity read inside the pilot offset behaves differently: there
// the error carries the offset's name.
TEST_F(CxMeasure, AMeasureModeFailureInTheGuardReachesTheCallerAsItsOwn) {
  Use(Wire().refused("SENS:ATSC:MEAS?"));
  driver.mblnMeasureModeValid = false;
  ExpectRaises([&] { driver.MeasureVsbSignalToNoiseRatio(); }, kQueryFailed, "clsKorCx.MeasureMode",
               "Get MeasureMode failed.  Error : " + kReceiverError);
  EXPECT_TRUE(port->done());
}

// "---" means no value yet. The read asks once and repeats up to ten times, eleven queries in all,
// with one unit of waiting before each repeat. After that it gives up with 0 and the prefix "---",
// which is how a caller can tell this 0 from a measured one.
TEST_F(CxMeasure, ADashReplyIsAskedForElevenTimesThenReadsZero) {
  UseRule(Always("---"));
  EXPECT_EQ(driver.MeasureRfLevel(), 0);
  EXPECT_EQ(Prefix(), "---");
  EXPECT_EQ(Sent(*port, "READ:RF:LEVEL?"), 11);
  EXPECT_EQ(Waited(), 10);

  // A stop during the repeats ends them at once.
  int asked = 0;
  // The driver also sends SYST:ERR? around its queries. The rule answers that first, so the
  // counter sees measurement queries alone and the stop falls exactly on the third one.
  UseRule([&](const std::string& cmd) -> std::optional<std::string> {
    if (cmd == "SYST:ERR?") return kNoErrorText();
    if (++asked == 3) run.Stop();
    return "---";
  });
  EXPECT_EQ(driver.MeasureBerBeforeRS(), 0);
  EXPECT_EQ(asked, 3);
}

// Shows how a reply is taken apart. A leading status token goes to the prefix and the number after
// it still counts: "OVER 120" gives 120, and "UND-5" gives -5 with the token spelled out as UNDER.
// A token without a number gives 0. Quotes are dropped from the value and the postfix but stay in
// the response text.
TEST_F(CxMeasure, RepliesWithStatusTokensQuotesAndUnits) {
  const std::tuple<const char*, double, const char*, const char*> cases[] = {
      {"45.25", 45.25, "", ""},
      {"<0.1", 0.1, "<", ""},
      {">99.9 (%)", 99.9, ">", "(%)"},
      {"*3", 3, "*", ""},
      {"\"62.4 (dBuV)\"", 62.4, "", "(dBuV)"},
      {"UNDER", 0, "UNDER", ""},
      {"OVER 120", 120, "OVER", ""},
      {"NORF", 0, "NORF", ""},
      {"UND-5", -5, "UNDER", ""},
      {"1.5E-3", 0.0015, "", ""},
  };
  for (const auto& [reply, value, prefix, postfix] : cases) {
    SCOPED_TRACE(reply);
    Use(Wire().ask("READ:RF:LEVEL?", reply));
    EXPECT_DOUBLE_EQ(driver.MeasureRfLevel(), value);
    EXPECT_EQ(Prefix(), prefix);
    EXPECT_EQ(Postfix(), postfix);
    EXPECT_EQ(Response(), reply);
    EXPECT_TRUE(port->done());
  }
}

// Sorts port errors into three kinds. Device and I/O errors make the driver fetch the receiver's
// error text and append it. A port that is not open is passed on under its own number and wording.
// Other errors get the member's source and text, with nothing appended.
TEST_F(CxMeasure, FailuresOfTheQueryNameTheMember) {
  struct Case {
    const char* what;
    VelError error;
    int32_t number;
    // Decides two things that belong together: whether the script holds a second SYST:ERR?
    // exchange, and whether the description ends with the receiver's text.
    bool receiverText;
  };
  const Case cases[] = {
      {"device error", FakePort::Error(trasso::kErrDeviceError, "Device error"), kQueryFailed, true},
      {"i/o error", FakePort::Error(trasso::kErrIoError, "I/O error"), kQueryFailed, true},
      {"wrong state", FakePort::Error(trasso::kErrNotOpen, "Port not open"), trasso::kErrNotOpen, false},
      {"other", FakePort::Error(trasso::kErrSettings, "Bad settings"), kQueryFailed, false},
  };
  for (const Read& r : Reads()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(r.name) + ": " + c.what);
      SetMode(AnAllowedMode(r));
      // The script opens with the clean error check that goes out before a query. The query then
      // raises, and the exchange added below it is the driver asking what went wrong.
      FakePort::Script s{kErrOk, FakePort::Raise(r.query, c.error)};
      if (c.receiverText) s.emplace_back("SYST:ERR?", kReceiverError);
      Use(s);
      const VelError e = Raised([&] { r.call(driver); });
      EXPECT_EQ(e.Number(), c.number);
      if (c.number == trasso::kErrNotOpen) {
        EXPECT_EQ(e.Description(), "Port not open");  // passed on unchanged
      } else {
        EXPECT_EQ(e.Source(), Source(r));
        EXPECT_EQ(e.Description(), "Get " + std::string(r.name) + " failed" +
                                       (c.receiverText ? ".  Error : " + kReceiverError : ""));
      }
      EXPECT_TRUE(port->done());
    }
  }
}

// ---------------------------------------------------------------- level and quality

TEST_F(CxMeasure, PilotOffsetIsInKilohertzBeforeFirmware48) {
  // The version is the fourth field of the identity and is compared as a number with 4.8. Below
  // that the reply counts as kilohertz, so "1.5" becomes 1500 with 4.79 and stays 1.5 with 4.8. A
  // version that is empty or no number is treated as an old one.
  const std::pair<const char*, double> cases[] = {
      {"4.44", 1500}, {"4.48", 1500}, {"4.79", 1500}, {"4.8", 1.5}, {"5.0", 1.5}, {"", 1500}, {"beta", 1500},
  };
  SetMode(korNORM);
  for (const auto& [firmware, offset] : cases) {
    SCOPED_TRACE(firmware);
    driver.mstrIdentity = std::string("QADMON,KOR,100123/004,") + firmware;
    Use(Wire().ask("READ:ATSC:FREQ:OFFSET?", "1.5"));
    EXPECT_EQ(driver.MeasurePilotFreqOffset(), offset);
    EXPECT_TRUE(port->done());
  }
}

TEST_F(CxMeasure, PilotOffsetAsksForTheIdentityWhenItIsNotKnown) {
  SetMode(korNORM);
  driver.mblnIdentityValid = false;
  // The measurement is queried first and the identity after it, because the identity matters only
  // for scaling the value. "<2.5 (kHz)" with version 4.48 gives 2500. The price of this order is
  // that the "<" is lost, since the identity reply is parsed last.
  Use(FakePort::Script{kErrOk, {"READ:ATSC:FREQ:OFFSET?", "<2.5 (kHz)"}, kErrOk,
                       {"*IDN?", "QADMON,KOR,100123/004,4.48"}});
  EXPECT_EQ(driver.MeasurePilotFreqOffset(), 2500);
  // The identity's reply was the last one parsed.
  EXPECT_EQ(Prefix(), "");
  EXPECT_EQ(Postfix(), "");
  EXPECT_EQ(Response(), "QADMON,KOR,100123/004,4.48");
  EXPECT_TRUE(port->done());

  // A failed identity read fails the offset read; a stop asks for no identity at all.
  driver.mblnIdentityValid = false;
  Use(Wire().ask("READ:ATSC:FREQ:OFFSET?", "1").refused("*IDN?"));
  // The error names the offset read, not the identity read, and carries no receiver text, although
  // the receiver did refuse the nested query.
  ExpectRaises([&] { driver.MeasurePilotFreqOffset(); }, kQueryFailed, "clsKorCx.MeasurePilotFreqOffset",
               "Get MeasurePilotFreqOffset failed");
  EXPECT_TRUE(port->done());
  run.Stop();
  Use(Wire().ask("READ:ATSC:FREQ:OFFSET?", "1"));
  EXPECT_EQ(driver.MeasurePilotFreqOffset(), 0);
  EXPECT_TRUE(port->done());
}

// ---------------------------------------------------------------- BER and locks

TEST_F(CxMeasure, BerResetSendsTheCommandAndLeavesTheReplyTexts) {
  Use(Wire().ask("READ:ATSC:BER:BRS?", "2.1E-7 (500/1000)").cmd("SENS:ATSC:BER:RES").refused("SENS:ATSC:BER:RES"));
  EXPECT_DOUBLE_EQ(driver.MeasureBerBeforeRS(), 2.1e-7);
  EXPECT_EQ(Postfix(), "(500/1000)");
  EXPECT_EQ(Response(), "2.1E-7 (500/1000)");
  // The reset is a command without a reply, so there is nothing to parse, and the progress text of
  // the earlier read stays in the postfix. Code that shows the progress has to read the ratio
  // again to get a new one.
  driver.MeasureResetBer();
  EXPECT_EQ(Prefix(), "");
  EXPECT_EQ(Postfix(), "(500/1000)");
  ExpectRaises([&] { driver.MeasureResetBer(); }, kCommandFailed, "clsKorCx.MeasureResetBer",
               "MeasureResetBer failed.  Error : " + kReceiverError);
  EXPECT_EQ(Waited(), 0);
  EXPECT_TRUE(port->done());
}

// The receiver reports lock and the members report its loss, so the value is inverted: "1" gives
// false and "0" gives true. Any number but zero counts as locked, "-1" and "2" included. A loss
// also invalidates the driver's copy of the ghost pattern, which is then no longer used.
TEST_F(CxMeasure, LockReadsReportALossOfLockAndDropTheGhostPattern) {
  struct Member {
    const char* name;
    const char* query;
    std::function<bool()> call;
  };
  const Member members[] = {
      {"MeasureCarrierLoopOutOfLock", "READ:ATSC:DEM:LOCK?", [&] { return driver.MeasureCarrierLoopOutOfLock(); }},
      {"MeasureMpegTsUnSync", "READ:ATSC:FEC:LOCK?", [&] { return driver.MeasureMpegTsUnSync(); }},
  };
  const std::pair<const char*, bool> replies[] = {{"1", false}, {"0", true}, {"-1", false}, {"True", false},
                                                  {"false", true}, {"0 (unlocked)", true}, {"2", false}};
  for (const Member& m : members) {
    for (const auto& [reply, lost] : replies) {
      SCOPED_TRACE(std::string(m.name) + " " + reply);
      // Set to true before every read, so that a kept pattern shows the read left it alone and a
      // dropped one shows this read dropped it.
      driver.mblnGhostPatternValid = true;
      Use(Wire().ask(m.query, reply));
      EXPECT_EQ(m.call(), lost);
      EXPECT_EQ(driver.mblnGhostPatternValid, !lost);
      EXPECT_TRUE(port->done());
    }
    SCOPED_TRACE(m.name);
    // No truth value: the read fails, also for "---" after the repeats.
    for (const char* reply : {"LOCKED", ""}) {
      Use(Wire().unread(m.query, reply));
      ExpectRaises(m.call, kQueryFailed, std::string("clsKorCx.") + m.name, std::string("Get ") + m.name + " failed");
    }
    UseRule(Always("---"));
    ExpectRaises(m.call, kQueryFailed, std::string("clsKorCx.") + m.name, std::string("Get ") + m.name + " failed");
    // After the eleventh "---" a lock read raises, where a number read returns 0. A 0 here would
    // be taken for a definite answer about the lock.
    EXPECT_EQ(Sent(*port, m.query), 11);
    // A stop: False, the pattern kept.
    driver.mblnGhostPatternValid = true;
    // During a stop the reply "0" is not evaluated. The member returns false, which reads as no
    // loss of lock, so a caller has to look at the prefix "---" or at the stop itself before
    // relying on it.
    run.Stop();
    Use(Wire().ask(m.query, "0"));
    EXPECT_FALSE(m.call());
    EXPECT_TRUE(driver.mblnGhostPatternValid);
    EXPECT_EQ(Prefix(), "---");
    run.Reset();
  }
}

// ---------------------------------------------------------------- noise generator

TEST_F(CxMeasure, AddNoiseSwitchesAndReadsBack) {
  Use(Wire()
          .cmd("SENS:ATSC:NOISE:MODE OFF")
          .cmd("SENS:ATSC:NOISE:MODE ON")
          .ask("SENS:ATSC:NOISE:MODE?", "1")
          .ask("SENS:ATSC:NOISE:MODE?", "ON")
          .ask("SENS:ATSC:NOISE:MODE?", "0")
          .ask("SENS:ATSC:NOISE:MODE?", "\"OFF\"")
          .unread("SENS:ATSC:NOISE:MODE?", "on")
          .refused("SENS:ATSC:NOISE:MODE ON"));
  // The calls below use up the script in order. Switch replies come as digits or as words, with or
  // without quotes, but words have to be in capitals: "on" is rejected as unrecognised. That
  // rejection carries the invalid-value number, not the query-failed one.
  driver.setMeasureCdAddNoise(korOff);
  driver.setMeasureCdAddNoise(korOn);
  EXPECT_EQ(driver.MeasureCdAddNoise(), korOn);
  EXPECT_EQ(driver.MeasureCdAddNoise(), korOn);
  EXPECT_EQ(driver.MeasureCdAddNoise(), korOff);
  EXPECT_EQ(driver.MeasureCdAddNoise(), korOff);
  ExpectRaises([&] { driver.MeasureCdAddNoise(); }, kInvalid, "clsKorCx.MeasureCdAddNoise",
               "Device reported an unrecognised measurement mode (on)");
  // The let's failures carry the query-failed number.
  ExpectRaises([&] { driver.setMeasureCdAddNoise(korOn); }, kQueryFailed, "clsKorCx.MeasureCdAddNoise",
               "Let MeasureCdAddNoise failed.  Error : " + kReceiverError);
  // The value 2 is refused before anything is sent, which is why the script has no line for it.
  ExpectRaises([&] { driver.setMeasureCdAddNoise(static_cast<KorSwitchStates>(2)); }, kInvalid,
               "clsKorCx.MeasureCdAddNoise", "Invalid property value (MeasureCdAddNoise = 2)");
  EXPECT_TRUE(port->done());
  run.Stop();
  Use(Wire().ask("SENS:ATSC:NOISE:MODE?", "ON"));
  // The reply says ON, but a stopped read doesn't evaluate it and returns korOff. The result
  // during a stop says nothing about the generator.
  EXPECT_EQ(driver.MeasureCdAddNoise(), korOff);
  EXPECT_TRUE(port->done());
}

TEST_F(CxMeasure, CarrierToNoiseBoundsFollowTheSymbolRateRead) {
  // The lower bound depends on the symbol rate: 5 is accepted at a rate of 6 and refused at 5.9.
  // "NORF" reads as a rate of 0 and refuses 5 but takes 10. At the high rate both ends, 5 and 56,
  // are included. NaN has to be refused as well, and since no comparison with it is true, a check
  // for too low or too high would let it through.
  const std::tuple<const char*, double, bool> cases[] = {
      {"10762237.8", 4.9, false}, {"10762237.8", 5, true},  {"10762237.8", 56, true},
      {"10762237.8", 56.01, false}, {"6", 5, true},          {"5.9", 5, false},
      {"NORF", 5, false},           {"NORF", 10, true},     {"10762237.8", kNaN, false},
  };
  for (const auto& [rate, value, accepted] : cases) {
    SCOPED_TRACE(std::string(rate) + " / " + std::to_string(value));
    Wire w;
    // The rate is asked for in both branches, because the bounds are not known before it. The
    // command line is added for accepted values alone, so a refused value must end with the rate
    // query.
    w.ask("SENSE:ATSC:SYMBOLRATE:VALUE?", rate);
    if (accepted) w.cmd("SENS:ATSC:NOISE " + driver::PlainNumberText(value));
    Use(w);
    if (accepted) {
      driver.setMeasureCdAddNoiseCn(value);
    } else {
      // The command and the message format the number differently. The command uses a fixed form
      // the receiver understands, while the message follows the user's locale, as the "4,9" case
      // at the end shows.
      ExpectRaises([&] { driver.setMeasureCdAddNoiseCn(value); }, kInvalid, "clsKorCx.MeasureCdAddNoiseCn",
                   "Invalid property value (MeasureCdAddNoiseCn = " + driver::GeneralNumberText(value) + ")");
    }
    EXPECT_TRUE(port->done());
  }
  // A rate that could not be read at any try fails as the rate's read, and nothing is sent.
  Use(Wire().unread("SENSE:ATSC:SYMBOLRATE:VALUE?", "abc"));
  ExpectRaises([&] { driver.setMeasureCdAddNoiseCn(10); }, kQueryFailed, "clsKorCx.StatusSymbolRate",
               "Get StatusSymbolRate failed");
  EXPECT_TRUE(port->done());
  // The value in the refusal is in the user's number form.
  ScopedLocaleDecimal comma(",");
  // The comma is active from here on. The reply "10762237.8" must still be read with a point, or
  // the bounds would be worked out from a wrong rate.
  Use(Wire().ask("SENSE:ATSC:SYMBOLRATE:VALUE?", "10762237.8"));
  ExpectRaises([&] { driver.setMeasureCdAddNoiseCn(4.9); }, kInvalid, "clsKorCx.MeasureCdAddNoiseCn",
               "Invalid property value (MeasureCdAddNoiseCn = 4,9)");
}

TEST_F(CxMeasure, CarrierToNoiseAndItsSecondNameShareCommandsAndWordings) {
  Use(Wire()
          .ask("SENSE:ATSC:SYMBOLRATE:VALUE?", "10762237.8")
          .cmd("SENS:ATSC:NOISE  25.5")
          .ask("SENSE:ATSC:SYMBOLRATE:VALUE?", "10762237.8")
          .cmd("SENS:ATSC:NOISE  25.5")
          .ask("SENS:ATSC:NOISE?", "25.5")
          .ask("SENSE:ATSC:SYMBOLRATE:VALUE?", "10762237.8")
          .refused("SENS:ATSC:NOISE  30")
          .refused("SENS:ATSC:NOISE?")
          .refused("SENSE:ATSC:SYMBOLRATE:VALUE?"));
  // Both setters do the same two steps, reading the symbol rate and then sending the value, so the
  // script lists the pair twice. The second blank in the command is part of the number text, which
  // keeps a place for the sign.
  driver.setMeasureCdAddNoiseCn(25.5);
  driver.setMeasureNoiseGenerator(25.5);
  EXPECT_EQ(driver.MeasureNoiseGenerator(), 25.5);
  // The handler's source and texts carry the blank after the name; the number is the
  // query-failed one also for the let.
  ExpectRaises([&] { driver.setMeasureNoiseGenerator(30); }, kQueryFailed, "clsKorCx.MeasureCdAddNoiseCn ",
               "Let MeasureCdAddNoiseCn  failed.  Error : " + kReceiverError);
  ExpectRaises([&] { driver.MeasureNoiseGenerator(); }, kQueryFailed, "clsKorCx.MeasureCdAddNoiseCn ",
               "Get MeasureCdAddNoiseCn  failed.  Error : " + kReceiverError);
  // The symbol-rate read's own failure reaches the caller.
  ExpectRaises([&] { driver.setMeasureCdAddNoiseCn(30); }, kQueryFailed, "clsKorCx.StatusSymbolRate",
               "Get StatusSymbolRate failed.  Error : " + kReceiverError);
  EXPECT_TRUE(port->done());
}

TEST_F(CxMeasure, SymbolCountRangeAndWholeNumbers) {
  Use(Wire()
          .cmd("SENS:ATSC:CD:INT:COUN  99999")
          .cmd("SENS:ATSC:CD:INT:COUN  1")
          .ask("SENS:ATSC:CD:INT:COUN?", "1000")
          .ask("SENS:ATSC:CD:INT:COUN?", "2.5")
          .ask("SENS:ATSC:CD:INT:COUN?", "3.5")
          .unread("SENS:ATSC:CD:INT:COUN?", "3E10")
          .refused("SENS:ATSC:CD:INT:COUN  10"));
  // 1 and 99999 are the ends of the accepted range, and both belong to it. On the way back "2.5"
  // gives 2 and "3.5" gives 4, as ties go to the even number, and "3E10" fails because it is too
  // large for a 32-bit count.
  driver.setMeasureCdSymbolCount(99999);
  driver.setMeasureCdSymbolCount(1);
  EXPECT_EQ(driver.MeasureCdSymbolCount(), 1000);
  EXPECT_EQ(driver.MeasureCdSymbolCount(), 2);
  EXPECT_EQ(driver.MeasureCdSymbolCount(), 4);
  ExpectRaises([&] { driver.MeasureCdSymbolCount(); }, kQueryFailed, "clsKorCx.MeasureCdSymbolCount",
               "Get MeasureCdSymbolCount failed");
  // A refused setter here carries the command-failed number, unlike the two noise setters, which
  // use the query-failed one. Callers that tell errors apart by number depend on this difference.
  ExpectRaises([&] { driver.setMeasureCdSymbolCount(10); }, kCommandFailed, "clsKorCx.MeasureCdSymbolCount",
               "Let MeasureCdSymbolCount failed.  Error : " + kReceiverError);
  for (int32_t refused : {0, 100000, -5}) {
    ExpectRaises([&] { driver.setMeasureCdSymbolCount(refused); }, kInvalid, "clsKorCx.MeasureCdSymbolCount",
                 "Invalid property value (MeasureCdSymbolCount = " + std::to_string(refused) + ")");
  }
  EXPECT_TRUE(port->done());
}

// ---------------------------------------------------------------- crest factor

TEST_F(CxMeasure, CrestAcquisitionRoundsHalfToEven) {
  SetMode(korCCDF);
  // "99.5" goes up to 100 and "98.5" down to 98, the even neighbour each time. This matters to
  // code that polls until 100, since 99.5 already ends the wait. "75 %" shows that text after the
  // number is not an error.
  const std::pair<const char*, int> cases[] = {{"100", 100}, {"99.5", 100}, {"98.5", 98}, {"---", 0}, {"75 %", 75}};
  for (const auto& [reply, progress] : cases) {
    SCOPED_TRACE(reply);
    // A rule is used in place of a script because "---" is asked for repeatedly while the other
    // replies are read once.
    UseRule(Always(reply));
    EXPECT_EQ(driver.MeasureTdCrestFactorAqu(), progress);
  }
  // 40000 lies above 32767, the largest 16-bit signed number. The read fails instead of wrapping
  // round to a negative progress.
  Use(Wire().unread("READ:ATSC:CRES:ACQ?", "40000"));
  ExpectRaises([&] { driver.MeasureTdCrestFactorAqu(); }, kQueryFailed, "clsKorCx.MeasureTdCrestFactorAqu",
               "Get MeasureTdCrestFactorAqu failed");
  EXPECT_TRUE(port->done());
}

// ---------------------------------------------------------------- alarm statistics

constexpr double kMinute = 60 * kSecond;
// An hour is 3600/86400, or 1/24 of a day.
constexpr double kHour = 3600 * kSecond;

// Fields are hours, minutes and seconds, filled from the left: "1:30" is an hour and a half and
// "90" is 90 hours, 3.75 days. Parts past the third are ignored. Minutes and seconds may exceed 59
// and carry over, so "0:75:0" is 1 h 15 min. Fractions are rounded half to even first, so
// "1.5:0:0" and "2.5:0:0" both give 2 hours.
TEST(CxStatisticsDecoder, DurationFields) {
  const std::pair<const char*, double> cases[] = {
      {"0:10:0", 10 * kMinute},         {"1:30", 1.5 * kHour},           {"90", 3.75},
      {"25:00:00", 1 + kHour},          {" --- ", 0},                    {"---", 0},
      {" 1 : 2 : 3 ", kHour + 2 * kMinute + 3 * kSecond},               {"1:2:3:4", kHour + 2 * kMinute + 3 * kSecond},
      {"0:75:0", kHour + 15 * kMinute}, {"0:0:90", 90 * kSecond},        {"1.5:0:0", 2 * kHour},
      {"2.5:0:0", 2 * kHour},           {"-1:0:0", -kHour},
  };
  for (const auto& [field, days] : cases) {
    SCOPED_TRACE(field);
    // Sums of day fractions are not exact in binary, hence a tolerance. 1e-12 of a day is under a
    // tenth of a microsecond, far below the one-second step of the reports.
    EXPECT_NEAR(driver::ParseDuration(field), days, 1e-12);
  }
  const std::pair<const char*, int32_t> failures[] = {
      {"", rt::SubscriptOutOfRange}, {"32768:0:0", rt::Overflow}, {"0:0:40000", rt::Overflow},
      // A part that is there but no number: the report could not be read, never a time of 0.
      {"x:5:y", rt::TypeMismatch},   {"::", rt::TypeMismatch},    {"0:0:--", rt::TypeMismatch}};
  // The error number tells the cause. An empty field has no parts, so the first one is out of
  // range. Parts that are empty or no number are a type mismatch, as in "::". Parts above 32767
  // overflow, as in "32768:0:0".
  for (const auto& [field, number] : failures) {
    SCOPED_TRACE(field);
    try {
      driver::ParseDuration(field);
      ADD_FAILURE() << "no error";
    } catch (const VelError& e) {
      EXPECT_EQ(e.Number(), number);
    }
  }
}

// Fifteen fields counted from 0. The decoder takes durations from 0, 1, 3, 5, 7, 9 and 11 and
// counts from 13 and 14. The fields between are skipped. Here that gives 10 minutes of monitoring,
// 30 seconds of data errors, a count of 12, and a last count that is not known yet.
const std::string kReport = "0:10:0,0:0:5,1,0:1:0,2,0:0:0,0,0:0:0,0,0:0:0,0,0:0:30,3,12,---";

TEST(CxStatisticsDecoder, TheReportsFifteenFields) {
  clsStatistics s;
  EXPECT_EQ(s.Statistics(), "");
  EXPECT_EQ(s.MonitoringTime(), 0);
  EXPECT_EQ(s.CorrCntBeforeRs(), 0);
  s.setStatistics(kReport);
  EXPECT_EQ(s.Statistics(), kReport);
  EXPECT_NEAR(s.MonitoringTime(), 10 * kMinute, 1e-12);
  EXPECT_NEAR(s.Level(), 5 * kSecond, 1e-12);
  EXPECT_NEAR(s.MpegTsSync(), kMinute, 1e-12);
  EXPECT_EQ(s.MerDb(), 0);
  EXPECT_EQ(s.EvmMerPercent(), 0);
  EXPECT_EQ(s.BerBeforeRs(), 0);
  EXPECT_NEAR(s.MpegDataError(), 30 * kSecond, 1e-12);
  EXPECT_EQ(s.CorrCntBeforeRs(), 12);
  EXPECT_EQ(s.MpegDataErrorCntAfterRs(), 0);  // "---": left as it was

  // A second report over the same object: durations replaced, "---" counts kept.
  s.setStatistics("1:0:0,0:0:0,x,0:0:0,x,0:0:0,x,0:0:0,x,0:0:0,x,0:0:0,x,---,7,extra,fields");
  EXPECT_NEAR(s.MonitoringTime(), kHour, 1e-12);
  EXPECT_EQ(s.MpegDataError(), 0);
  EXPECT_EQ(s.CorrCntBeforeRs(), 12);
  EXPECT_EQ(s.MpegDataErrorCntAfterRs(), 7);
}

TEST(CxStatisticsDecoder, ADashInADurationFieldIsNoTimeAndOnlyThere) {
  // Each field the decoder reads given as the receiver's "---" in turn: a duration is no
  // time (its getter 0, as it always gave), a count keeps what it held; the rest is read.
  const std::string fields[] = {"0:10:0", "0:0:5", "1", "0:1:0", "2", "0:0:7", "0", "0:0:8",
                                "0",      "0:0:9", "0", "0:0:30", "3", "12",   "4"};
  // The field indexes, in the same order as the getters array below. The comparison at the end of
  // the loop depends on the two staying in step.
  const size_t durations[] = {0, 1, 3, 5, 7, 9, 11};
  for (size_t at : {0, 1, 3, 5, 7, 9, 11, 13, 14}) {
    SCOPED_TRACE(at);
    std::vector<std::string> report(std::begin(fields), std::end(fields));
    report[at] = at == 3 ? " --- " : "---";  // blanks around it allowed
    std::string text = report[0];
    for (size_t n = 1; n < report.size(); ++n) text += "," + report[n];
    clsStatistics s;
    // A first report sets the counts to 50 and 60, so that a kept count can be told from the 12
    // and 4 of the second one. On a fresh object a kept count would be 0 and would look the same
    // as a cleared one.
    s.setStatistics(fields[0] + ",0:0:0,x,0:0:0,x,0:0:0,x,0:0:0,x,0:0:0,x,0:0:0,x,50,60");
    s.setStatistics(text);
    const driver::ShareTimes shares = s.Shares();
    // Shares covers three of the seven durations, those from fields 0, 3 and 11. It gives an empty
    // optional for an unknown time, where the getter gives 0, so code that must tell unknown from
    // zero has to use Shares.
    EXPECT_EQ(shares.Monitoring.has_value(), at != 0);
    EXPECT_EQ(shares.Sync.has_value(), at != 3);
    EXPECT_EQ(shares.Data.has_value(), at != 11);
    // The fallback equals the expected time, so this line checks a time that is present and passes
    // when it is absent. Absence itself is checked just above.
    EXPECT_NEAR(shares.Monitoring.value_or(10 * kMinute), 10 * kMinute, 1e-12);
    EXPECT_NEAR(shares.Sync.value_or(kMinute), kMinute, 1e-12);
    EXPECT_NEAR(shares.Data.value_or(30 * kSecond), 30 * kSecond, 1e-12);
    const double getters[] = {s.MonitoringTime(), s.Level(),       s.MpegTsSync(),   s.MerDb(),
                              s.EvmMerPercent(),  s.BerBeforeRs(), s.MpegDataError()};
    for (size_t n = 0; n < std::size(durations); ++n) {
      if (durations[n] == at) {
        EXPECT_EQ(getters[n], 0) << "duration " << n;
      }
    }
    EXPECT_EQ(s.CorrCntBeforeRs(), at == 13 ? 50 : 12);
    EXPECT_EQ(s.MpegDataErrorCntAfterRs(), at == 14 ? 60 : 4);
  }
  // A time that comes again over the same object is a time again.
  clsStatistics s;
  // The three shared times are set to unknown and then replaced by a full report, to show that the
  // unknown state belongs to the latest report and doesn't stick to the object.
  s.setStatistics("---,0:0:0,x,---,x,0:0:0,x,0:0:0,x,0:0:0,x,---,x,0,0");
  EXPECT_FALSE(s.Shares().Monitoring || s.Shares().Sync || s.Shares().Data);
  s.setStatistics(kReport);
  EXPECT_TRUE(s.Shares().Monitoring && s.Shares().Sync && s.Shares().Data);
  // A fresh object has read nothing, and holds times of 0, as its getters say.
  EXPECT_EQ(clsStatistics().Shares().Monitoring, 0.0);
}

// Fields are decoded from left to right and written at once, with no rollback. After an error the
// object holds new values up to the bad field and old ones from there on. With fourteen fields,
// for instance, monitoring is 1 second and the first count 8, while the last count is still 60.
TEST(CxStatisticsDecoder, MalformedReportsFailWithTheRuntimesNumbersAndKeepWhatWasDecoded) {
  const std::string good = "0:0:1,0:0:2,x,0:0:3,x,0:0:4,x,0:0:5,x,0:0:6,x,0:0:7,x,8,9";
  struct Case {
    std::string text;
    int32_t number;
    double monitoring;  // MonitoringTime afterwards, in seconds
    double count13;     // CorrCntBeforeRs afterwards
  };
  const Case cases[] = {
      {"", rt::SubscriptOutOfRange, 100, 50},
      {"0:0:1,0:0:2,x,0:0:3,x,0:0:4,x,0:0:5,x,0:0:6,x,0:0:7,x,8", rt::SubscriptOutOfRange, 1, 8},
      {"0:0:1,0:0:2", rt::SubscriptOutOfRange, 1, 50},
      {"0:0:1,,x,0:0:3,x,0:0:4,x,0:0:5,x,0:0:6,x,0:0:7,x,8,9", rt::SubscriptOutOfRange, 1, 50},
      {"0:0:1,0:0:2,x,0:0:3,x,0:0:4,x,0:0:5,x,0:0:6,x,0:0:7,x,abc,9", rt::TypeMismatch, 1, 50},
      {"0:0:1,0:0:2,x,0:0:3,x,0:0:4,x,0:0:5,x,0:0:6,x,0:0:7,x,8,", rt::TypeMismatch, 1, 8},
      {"0:0:1,0:0:2,x,0:0:3,x,0:0:4,x,0:0:5,x,0:0:6,x,0:0:7,x,8 x,9", rt::TypeMismatch, 1, 50},
      {"0:0:1,0:x:2,x,0:0:3,x,0:0:4,x,0:0:5,x,0:0:6,x,0:0:7,x,8,9", rt::TypeMismatch, 1, 50},
      {"0:0:1,99999:0:0,x,0:0:3,x,0:0:4,x,0:0:5,x,0:0:6,x,0:0:7,x,8,9", rt::Overflow, 1, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    clsStatistics s;
    // The starting values, 100 seconds and counts of 50 and 60, differ from those in the cases, so
    // each check shows whether a field was reached.
    s.setStatistics("0:0:100,0:0:2,x,0:0:3,x,0:0:4,x,0:0:5,x,0:0:6,x,0:0:7,x,50,60");
    try {
      s.setStatistics(c.text);
      ADD_FAILURE() << "no error";
    } catch (const VelError& e) {
      EXPECT_EQ(e.Number(), c.number);
    }
    // The raw text is stored before decoding starts, so it is the new text even when decoding
    // fails. A matching text is therefore no proof that the values belong to it.
    EXPECT_EQ(s.Statistics(), c.text);
    EXPECT_NEAR(s.MonitoringTime(), c.monitoring * kSecond, 1e-12);
    EXPECT_EQ(s.CorrCntBeforeRs(), c.count13);
    // This is the last field to be decoded, and each of the cases fails at it or before it, so it
    // keeps its old value throughout.
    EXPECT_EQ(s.MpegDataErrorCntAfterRs(), 60);
  }
  clsStatistics ok;
  ok.setStatistics(good);
  EXPECT_EQ(ok.MpegDataErrorCntAfterRs(), 9);
  // A blank after each comma: the same report.
  ok.setStatistics("0:0:10, 0:0:2, x, 0:0:3, x, 0:0:4, x, 0:0:5, x, 0:0:6, x, 0:0:7, x, 18, ---");
  EXPECT_NEAR(ok.MonitoringTime(), 10 * kSecond, 1e-12);
  EXPECT_NEAR(ok.MpegDataError(), 7 * kSecond, 1e-12);
  EXPECT_EQ(ok.CorrCntBeforeRs(), 18);
  EXPECT_EQ(ok.MpegDataErrorCntAfterRs(), 9);
}

// Feeds 3000 texts made of the characters a report can hold, with digits, colons and commas
// repeated to make them more frequent. Decoding may succeed or raise one of three runtime errors.
// Another exception type would escape the handler and fail the test. The fixed seed keeps a
// failure repeatable with the same library.
TEST(CxStatisticsDecoder, RandomTextsNeverCrash) {
  std::mt19937 gen(1234);
  const std::string alphabet = "0123456789::,,,---x. E+\"(";
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1), length(0, 80);
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    // The length is drawn once, in the loop's first clause, and may be 0, so empty texts are
    // covered too.
    for (size_t n = length(gen); n > 0; --n) text += alphabet[pick(gen)];
    clsStatistics s;
    try {
      s.setStatistics(text);
    } catch (const VelError& e) {
      EXPECT_TRUE(e.Number() == rt::SubscriptOutOfRange || e.Number() == rt::TypeMismatch ||
                  e.Number() == rt::Overflow)
          << text << ": " << e.Number();
    }
    EXPECT_EQ(s.Statistics(), text);
  }
}

// The reply goes through the common parser first, and the decoder gets the value text that
// remains: without quotes, without the "<" and without the "(note)". Each call hands out a new
// object, so a report a caller still holds is not changed by the next read.
TEST_F(CxMeasure, AlarmStatisticsDecodesTheReplysValueText) {
  Use(FakePort::Script{kErrOk, {"READ:ATSC:ALAR:STAT?", kReport}, kErrOk,
                       {"READ:ATSC:ALAR:STAT?", "\"" + kReport + "\""}, kErrOk,
                       {"READ:ATSC:ALAR:STAT?", "<" + kReport + ",(note)"}});
  auto first = driver.AlarmStatistics();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Statistics(), kReport);
  EXPECT_EQ(first->CorrCntBeforeRs(), 12);
  EXPECT_EQ(Prefix(), "");
  EXPECT_EQ(Response(), kReport);
  auto second = driver.AlarmStatistics();
  ASSERT_TRUE(second);
  EXPECT_NE(first, second);
  EXPECT_EQ(second->Statistics(), kReport);  // quotes removed by the reply parser
  auto third = driver.AlarmStatistics();
  ASSERT_TRUE(third);
  EXPECT_EQ(Prefix(), "<");
  EXPECT_EQ(Postfix(), "(note)");
  EXPECT_EQ(third->Statistics(), kReport + ",");  // 16 fields: the last is ignored
  // The report holds "---" (a count not ready yet) and is not asked for again.
  EXPECT_TRUE(port->done());
}

TEST_F(CxMeasure, AReportThatOpensWithADashIsReadWhole) {
  // The monitoring time not known yet: "---" opens the report as its first field, no status
  // prefix, with or without quotes; read at the first try, with that time unknown.
  const std::string dashed = "---" + kReport.substr(kReport.find(','));
  Use(FakePort::Script{kErrOk, {"READ:ATSC:ALAR:STAT?", dashed}, kErrOk,
                       {"READ:ATSC:ALAR:STAT?", "\"" + dashed + "\""}});
  // Two rounds, one for the plain reply and one for the quoted. A "---" at the start is usually
  // taken as a status meaning no value yet. Here it is followed by more fields and has to stay in
  // the text, or the fields after it would shift.
  for (int n = 0; n < 2; ++n) {
    auto report = driver.AlarmStatistics();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->Statistics(), dashed);
    EXPECT_FALSE(report->Shares().Monitoring);
    EXPECT_NEAR(*report->Shares().Sync, kMinute, 1e-12);
    EXPECT_NEAR(*report->Shares().Data, 30 * kSecond, 1e-12);
    EXPECT_EQ(report->CorrCntBeforeRs(), 12);
  }
  EXPECT_TRUE(port->done());
}

TEST_F(CxMeasure, AlarmStatisticsFailuresHandOutNoReport) {
  const std::string fourteen = "0:0:1,0:0:2,x,0:0:3,x,0:0:4,x,0:0:5,x,0:0:6,x,0:0:7,x,8";
  // The replies are fourteen fields, an empty duration, a count of "12a" and a lone "---". The
  // third is built by cutting the last six characters, "12,---", off the good report. The lone
  // "---" fails where a number read would return 0.
  for (const std::string& reply : {fourteen, std::string("0:0:1,,x,0:0:3,x,0:0:4,x,0:0:5,x,0:0:6,x,0:0:7,x,8,9"),
                                   kReport.substr(0, kReport.size() - 6) + "12a,1", std::string("---")}) {
    SCOPED_TRACE(reply);
    Use(Wire().unread("READ:ATSC:ALAR:STAT?", reply));
    // Starts as a real object, so that finding it still there afterwards shows the assignment was
    // not reached. A pointer that began empty would look the same after a failure and after a
    // returned null.
    std::shared_ptr<clsStatistics> report = std::make_shared<clsStatistics>();
    ExpectRaises([&] { report = driver.AlarmStatistics(); }, kQueryFailed, "clsKorCx.AlarmStatistics",
                 "Get AlarmStatistics failed");
    EXPECT_TRUE(report);  // untouched: no half-decoded object reached the caller
    EXPECT_TRUE(port->done());
  }
  Use(Wire().refused("READ:ATSC:ALAR:STAT?"));
  ExpectRaises([&] { driver.AlarmStatistics(); }, kQueryFailed, "clsKorCx.AlarmStatistics",
               "Get AlarmStatistics failed.  Error : " + kReceiverError);
  Use(FakePort::Script{kErrOk, FakePort::Raise("READ:ATSC:ALAR:STAT?", FakePort::Dropped())});
  EXPECT_EQ(Raised([&] { driver.AlarmStatistics(); }).Number(), trasso::kErrNotOpen);
  EXPECT_TRUE(port->done());

  // A stop: a report that arrives is still decoded; a failed query gives nothing to
  // decode, and the read fails rather than return an empty report.
  run.Stop();
  // Unlike number reads, this one evaluates its reply during a stop, since an empty report would
  // look like a channel without alarms. The second query times out and has to raise for the same
  // reason.
  Use(FakePort::Script{kErrOk, {"READ:ATSC:ALAR:STAT?", kReport}, kErrOk,
                       FakePort::Raise("READ:ATSC:ALAR:STAT?", FakePort::TimedOut())});
  EXPECT_EQ(driver.AlarmStatistics()->CorrCntBeforeRs(), 12);
  ExpectRaises([&] { driver.AlarmStatistics(); }, kQueryFailed, "clsKorCx.AlarmStatistics",
               "Get AlarmStatistics failed");
  EXPECT_TRUE(port->done());
}


// ---------------------------------------------------------------- end to end

using CxMeasure1OnSimulator = CxOnSimulator;

// Runs the reads against a simulated receiver that keeps its state, so the order of the steps
// counts: the mode set by one block decides which reads the next one may use, and injected faults
// are cleared before moving on.
TEST_F(CxMeasure1OnSimulator, LevelQualityBerLocksNoiseCrestAndAlarmStatistics) {
  driver.setOnLine(true);
  ASSERT_TRUE(driver.OnLine());
  auto prefix = [&] { return driver.Prefix().ToString(); };
  auto postfix = [&] { return driver.Postfix().ToString(); };

  // The receiver starts in NORM; the first guard asks for the mode.
  EXPECT_EQ(driver.MeasurePilotFreqOffset(), -1250.5);
  EXPECT_EQ(rx.Count("SENS:ATSC:MEAS?"), 1);
  EXPECT_EQ(driver.MeasureSymbolRateOffset(), 3.2);
  EXPECT_EQ(driver.MeasureRfLevel(), 62.4);
  EXPECT_EQ(prefix(), "");
  EXPECT_EQ(postfix(), "(dBuV)");
  driver.setSetupLevelUnit(korDBM);
  // The same signal in the other unit: 62.4 dBuV less 107 gives -44.6 dBm. The driver returns the
  // number as the receiver sends it, and the unit arrives in the postfix.
  EXPECT_DOUBLE_EQ(driver.MeasureRfLevel(), -44.6);
  EXPECT_EQ(postfix(), "(dBm)");
  // A value that is not ready yet is asked for again.
  rx.DashFor("READ:RF:LEVEL?", 2);
  const int before = rx.Count("READ:RF:LEVEL?");
  EXPECT_DOUBLE_EQ(driver.MeasureRfLevel(), -44.6);
  // Two "---" replies and then the value make three queries for one read.
  EXPECT_EQ(rx.Count("READ:RF:LEVEL?"), before + 3);

  // Quality figures in PAR.
  clock->ResetWaited();
  driver.setMeasureMode(korPAR);
  // Changing the mode waits 9 units on the test clock, which was reset just before so that the
  // pauses of the repeats above are not counted.
  EXPECT_EQ(clock->Waited(), 9);
  EXPECT_EQ(driver.MeasureVsbMerRmsDb(), 32.6);
  EXPECT_EQ(driver.MeasureVsbMerRmsPct(), 2.34);
  EXPECT_EQ(driver.MeasureVsbMerPeakPct(), 7.9);
  EXPECT_EQ(driver.MeasureVsbEvmPeak(), 8.12);
  EXPECT_EQ(driver.MeasureVsbEvmRms(), 2.31);
  EXPECT_EQ(driver.MeasureVsbPhaseJitter(), 0.42);
  EXPECT_EQ(driver.MeasureVsbSignalToNoiseRatio(), 31.8);
  const int offsets = rx.Count("READ:ATSC:FREQ:OFFSET?");
  EXPECT_THROW(driver.MeasurePilotFreqOffset(), VelError);
  // The pilot offset is allowed in NORM alone, so in PAR it raises and the receiver's count of
  // that query doesn't move.
  EXPECT_EQ(rx.Count("READ:ATSC:FREQ:OFFSET?"), offsets);
  // Without a number the receiver keeps answering "---" until the faults are cleared. The read
  // uses up its repeats and ends with 0.
  rx.DashFor("READ:ATSC:MER:RMS?");
  EXPECT_EQ(driver.MeasureVsbMerRmsDb(), 0);
  EXPECT_EQ(prefix(), "---");
  rx.ClearFaults();

  // Bit error ratios with the integration progress.
  driver.MeasureResetBer();
  EXPECT_DOUBLE_EQ(driver.MeasureBerBeforeRS(), 2.1e-7);
  EXPECT_EQ(postfix(), "(50/100)");
  EXPECT_EQ(driver.ResponseString().ToString(), "2.1E-7 (50/100)");
  EXPECT_DOUBLE_EQ(driver.MeasureBerAfterRS(), 1e-9);
  EXPECT_EQ(prefix(), "<");
  EXPECT_EQ(postfix(), "(100/100)");

  // Locks, reference and signal.
  EXPECT_FALSE(driver.MeasureCarrierLoopOutOfLock());
  EXPECT_FALSE(driver.MeasureMpegTsUnSync());
  EXPECT_TRUE(driver.ReferenceLocked());
  EXPECT_TRUE(driver.StateSignal());
  rx.OverrideReply("READ:SIGN:RF?", "UNDER");
  rx.OverrideReply("READ:ATSC:FEC:LOCK?", "0");
  // "UNDER" in place of a truth value counts as no signal and raises nothing. The token can be
  // read from the prefix.
  EXPECT_FALSE(driver.StateSignal());
  EXPECT_EQ(prefix(), "UNDER");
  EXPECT_TRUE(driver.MeasureMpegTsUnSync());
  rx.ClearFaults();

  // Bit rate and noise generator.
  EXPECT_EQ(driver.MeasureTsBitrate(), 19.392658);
  EXPECT_EQ(driver.MeasureCdAddNoise(), korOff);
  driver.setMeasureCdAddNoise(korOn);
  EXPECT_EQ(driver.MeasureCdAddNoise(), korOn);
  driver.setMeasureNoiseGenerator(25.5);
  EXPECT_EQ(driver.MeasureCdAddNoiseCn(), 25.5);
  EXPECT_THROW(driver.setMeasureCdAddNoiseCn(4.9), VelError);
  // The refused 4.9 must not have reached the receiver, so the earlier 25.5 is still set.
  EXPECT_EQ(driver.MeasureNoiseGenerator(), 25.5);
  driver.setMeasureCdSymbolCount(1000);
  EXPECT_EQ(driver.MeasureCdSymbolCount(), 1000);

  // CCDF: the acquisition runs up to 100, then the crest factors are there.
  driver.setMeasureMode(korCCDF);
  EXPECT_THROW(driver.MeasureVsbSignalToNoiseRatio(), VelError);
  std::vector<int> progress;
  // The number of polls is limited, so an acquisition that stays below 100 ends in a failed
  // comparison and not in an endless loop.
  for (int polls = 0; polls < 10; ++polls) {
    progress.push_back(driver.MeasureTdCrestFactorAqu());
    if (progress.back() == 100) break;
  }
  EXPECT_EQ(progress, (std::vector<int>{25, 50, 75, 100}));
  EXPECT_EQ(driver.MeasureTdCcdfCrestFactorMargin(), 2.15);
  EXPECT_EQ(driver.MeasureTdCcdfCrestFactorMax(), 9.84);
  EXPECT_EQ(driver.MeasureTdCcdfCrestFactorCurrent(), 7.62);
  EXPECT_EQ(driver.MeasureTdCcdfPapr(), 6.25);
  EXPECT_EQ(driver.MeasureTdCcdfPaprDelta(), 0.31);

  // Alarm statistics: a fresh register, then a report of a channel with alarms.
  clock->ResetWaited();
  driver.AlarmRegisterClear();
  // Clearing the register waits 3 units before returning, so the report read next comes from the
  // fresh register. Its monitoring time is therefore under a minute.
  EXPECT_EQ(clock->Waited(), 3);
  auto fresh = driver.AlarmStatistics();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(rt::Split(fresh->Statistics(), ",").size(), 15u);
  EXPECT_LT(fresh->MonitoringTime(), 60 * kSecond);
  EXPECT_EQ(fresh->MpegTsSync(), 0);
  rx.OverrideReply("READ:ATSC:ALAR:STAT?", kReport);
  auto report = driver.AlarmStatistics();
  ASSERT_TRUE(report);
  EXPECT_NE(report, fresh);
  EXPECT_NEAR(report->MonitoringTime(), 10 * kMinute, 1e-12);
  EXPECT_NEAR(report->MpegDataError(), 30 * kSecond, 1e-12);
  EXPECT_EQ(report->CorrCntBeforeRs(), 12);
  // Two fields are not a full report, so the read raises, and the report handed out before stays
  // as it was.
  rx.OverrideReply("READ:ATSC:ALAR:STAT?", "0:10:0,0:0:5");
  ExpectRaises([&] { driver.AlarmStatistics(); }, kQueryFailed, "clsKorCx.AlarmStatistics",
               "Get AlarmStatistics failed");
  rx.ClearFaults();
  // The receiver must have noted no errors over the whole run. The calls refused above were
  // stopped in the driver and left no trace there.
  EXPECT_TRUE(rx.Errors().empty());
}

}  // namespace
}  // namespace vel::test
