// clsKorBx measurements against the scripted port: the measurement-mode guard of every
// guarded member, bit error ratios and locks, OFDM quality, the carrier window, crest
// factor, alarm statistics and the noise generator.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <tuple>

#include "platform/trasso/Trasso.h"
#include "platform/runtime/Clock.h"
#include "tests/driver/bx_fixture.h"

namespace vel::test {
namespace {

using namespace vel::driver::bx;

using Call = std::function<void(clsKorBx&)>;

// Every guarded member with the modes it runs in.
struct Guarded {
  // The name the error source carries after "clsKorBx.". The get and the let of one property share
  // it, which is why some names stand twice in the table.
  const char* source;
  Call call;
  // In a mode outside this set the member must raise kBadMeasureMode and send nothing.
  std::set<int> modes;
};

const std::set<int> kPar{korPAR};
// The crest factor is readable in three modes, so a test may pick any of them. The scalar cases
// use all three.
const std::set<int> kCrest{korADIS, korCCDF, korCENV};
// korPAR is in this set as well as in kPar, so the carrier window tests can run in the same mode
// as the quality reads.
const std::set<int> kWindow{korCDI, korMDB, korMPCT, korINT, korIQ, korAPH, korAGD, korPOL, korPAR};
const std::set<int> kSpectrum{korSP_1, korSP_2, korSP_3};

// Must stand below the mode sets: objects in one source file are initialised from top to bottom,
// and these rows copy the sets. Rows that call a let pass a value that fits what AnyAnswer
// reports, such as stop 100 with a window of 0,200 and an 8K mode, so that only the mode can make
// them fail.
const Guarded kGuarded[] = {
    {"MeasureFrequencyOffset", [](clsKorBx& d) { d.MeasureFrequencyOffset(); }, {korNORM}},
    {"MeasureOfdmCarrierSuppression", [](clsKorBx& d) { d.MeasureOfdmCarrierSuppression(); }, kPar},
    {"MeasureOfdmCarrierSuppressionPhase", [](clsKorBx& d) { d.MeasureOfdmCarrierSuppressionPhase(); }, kPar},
    {"MeasureOfdmMerRmsDb", [](clsKorBx& d) { d.MeasureOfdmMerRmsDb(); }, {korHIST, korPAR}},
    {"MeasureOfdmMerRmsPct", [](clsKorBx& d) { d.MeasureOfdmMerRmsPct(); }, {korHIST, korPAR}},
    {"MeasureOfdmMerPeakPct", [](clsKorBx& d) { d.MeasureOfdmMerPeakPct(); }, kPar},
    {"MeasureOfdmPhaseJitter", [](clsKorBx& d) { d.MeasureOfdmPhaseJitter(); }, kPar},
    {"MeasureOfdmIqPhaseError", [](clsKorBx& d) { d.MeasureOfdmIqPhaseError(); }, kPar},
    {"MeasureOfdmIqAmplImbalance", [](clsKorBx& d) { d.MeasureOfdmIqAmplImbalance(); }, kPar},
    {"MeasureOfdmSignalToNoiseRatio", [](clsKorBx& d) { d.MeasureOfdmSignalToNoiseRatio(); }, kPar},
    {"MeasureOfdmAverage", [](clsKorBx& d) { d.MeasureOfdmAverage(); }, kPar},
    {"MeasureTdCcdfCrestFactorMargin", [](clsKorBx& d) { d.MeasureTdCcdfCrestFactorMargin(); }, kCrest},
    {"MeasureTdCcdfCrestFactorMax", [](clsKorBx& d) { d.MeasureTdCcdfCrestFactorMax(); }, kCrest},
    {"MeasureTdCcdfCrestFactorCurrent", [](clsKorBx& d) { d.MeasureTdCcdfCrestFactorCurrent(); }, kCrest},
    {"MeasureTdCrestFactorAqu", [](clsKorBx& d) { d.MeasureTdCrestFactorAqu(); }, kCrest},
    {"MeasureOfdmStartCarrier", [](clsKorBx& d) { d.MeasureOfdmStartCarrier(); }, kWindow},
    {"MeasureOfdmStopCarrier", [](clsKorBx& d) { d.MeasureOfdmStopCarrier(); }, kWindow},
    {"MeasureOfdmStartCarrier", [](clsKorBx& d) { d.setMeasureOfdmStartCarrier(0); }, kWindow},
    {"MeasureOfdmStopCarrier", [](clsKorBx& d) { d.setMeasureOfdmStopCarrier(100); }, kWindow},
    {"MeasureOfdmCarrierRange", [](clsKorBx& d) { d.MeasureOfdmCarrierRange(0, 100); }, kWindow},
    {"MeasureFdSpectrumStartFreq", [](clsKorBx& d) { d.MeasureFdSpectrumStartFreq(); }, kSpectrum},
    {"MeasureFdSpectrumStopFreq", [](clsKorBx& d) { d.setMeasureFdSpectrumStopFreq(4000000); }, kSpectrum},
    {"MeasureFdSpectrumDetector", [](clsKorBx& d) { d.setMeasureFdSpectrumDetector(korMAX); }, kSpectrum},
    {"MeasureFdSpectrumAverageCount", [](clsKorBx& d) { d.setMeasureFdSpectrumAverageCount(50); }, kSpectrum},
    {"MeasureFdSpectrumAverageCount", [](clsKorBx& d) { d.MeasureFdSpectrumAverageCount(); }, kSpectrum},
    {"MeasureFdSpectrumAverage", [](clsKorBx& d) { d.MeasureFdSpectrumAverage(); }, kSpectrum},
    {"MeasureFdSpectrumShoulderLower", [](clsKorBx& d) { d.MeasureFdSpectrumShoulderLower(); }, kSpectrum},
    {"MeasureFdSpectrumShoulderUpper", [](clsKorBx& d) { d.MeasureFdSpectrumShoulderUpper(); }, kSpectrum},
    {"MeasureFdAmplitudeResponse", [](clsKorBx& d) { d.MeasureFdAmplitudeResponse(); }, {korAPH, korAGD}},
    {"MeasureFdPhaseResponse", [](clsKorBx& d) { d.MeasureFdPhaseResponse(); }, {korAPH}},
    {"MeasureFdGroupDelayResponse", [](clsKorBx& d) { d.MeasureFdGroupDelayResponse(); }, {korAGD}},
    {"MeasureTdImpulseResponse", [](clsKorBx& d) { d.MeasureTdImpulseResponse(); }, {korIR_1}},
};

// Members that run in every mode.
const std::pair<const char*, Call> kUnguarded[] = {
    {"MeasureTsBitrate", [](clsKorBx& d) { d.MeasureTsBitrate(); }},
    {"MeasureBitrateOffset", [](clsKorBx& d) { d.MeasureBitrateOffset(); }},
    {"MeasureBerBeforeVit", [](clsKorBx& d) { d.MeasureBerBeforeVit(); }},
    {"MeasureBerAfterRS", [](clsKorBx& d) { d.MeasureBerAfterRS(); }},
    {"MeasureCarrierLoopOutOfLock", [](clsKorBx& d) { d.MeasureCarrierLoopOutOfLock(); }},
    {"SpecFuncMinBerIntegration", [](clsKorBx& d) { d.SpecFuncMinBerIntegration(); }},
    {"MeasureCdAddNoiseCn", [](clsKorBx& d) { d.MeasureCdAddNoiseCn(); }},
    {"MeasureCdSymbolCount", [](clsKorBx& d) { d.MeasureCdSymbolCount(); }},
};

// A receiver that answers every query with something each member reads.
std::optional<std::string> AnyAnswer(const std::string& cmd) {
  // The specific replies must come before the general "1" at the end. This one keeps commands from
  // counting as failed when the driver looks at the error queue.
  if (cmd == "SYST:ERR?") return "0,\"No error\"";
  if (cmd == "SENSE:DVBT:BERATE:INTEGRATION?") return "100";
  // A ratio without its count in brackets is not accepted, so the general "1" would make these
  // reads fail.
  if (cmd.rfind("READ:DVBT:BER:", 0) == 0) return "1E-7 (10/10)";
  if (cmd == "READ:DVBT:OFDM:UNLOCKED?") return "0";
  // Two queries ask for the FFT mode: CarrierRange uses the TPS one, the lets of a single end the
  // measured one.
  if (cmd == "READ:DVBT:FFT:MODE?" || cmd == "READ:DVBT:TPS:FFT:MODE?") return "8K";
  // Both lets in the table must fit this window: start 0 is not above 200, and stop 100 is not
  // below 0.
  if (cmd == "SENSE:DVBT:CARRIER:START_STOP?") return "0,200";
  if (cmd == "READ:DVBT:AMPL_PHAS_GD:VALUE?") return "0.5,1.5";
  if (cmd == "SENS:DVBT:SPEC:FREQ:STAR?") return "-448";
  // Some queries carry an argument after the question mark, such as READ:DVBT:MER:RMS? DB, so
  // looking at the last character alone would miss them.
  if (cmd.back() == '?' || cmd.find("? ") != std::string::npos) return "1";
  // Whatever is left is a command, which gets no reply.
  return std::nullopt;
}

TEST_F(BxTest, GuardMatrixEveryModeAgainstEveryGuardedMember) {
  // The loop relies on the modes being consecutive numbers with korUndefined first and korCENV
  // last. A mode added after korCENV is tested only if the end of the loop moves too.
  for (int mode = korUndefined; mode <= korCENV; ++mode) {
    for (const auto& g : kGuarded) {
      SCOPED_TRACE(std::string(g.source) + " in mode " + std::to_string(mode));
      if (g.modes.count(mode)) {
        // In a permitted mode the replies are not the point: the member must finish without an
        // error and must have sent something.
        UseRule(AnyAnswer);
        InMode(static_cast<KorMeasureModes>(mode));
        EXPECT_NO_THROW(g.call(driver));
        EXPECT_FALSE(port->sent().empty());
      } else {
        // An empty script allows no traffic, so the refusal has to come from the driver's own copy
        // of the mode, before the receiver hears anything.
        Use(FakePort::Script{});
        InMode(static_cast<KorMeasureModes>(mode));
        ExpectRaises([&] { g.call(driver); }, kBadMeasureMode, std::string("clsKorBx.") + g.source,
                     "Wrong measurement mode selected");
        EXPECT_TRUE(port->done());
      }
    }
    // These members are run in korUndefined too, which shows that they do not look at the mode.
    for (const auto& [member, call] : kUnguarded) {
      SCOPED_TRACE(std::string(member) + " in mode " + std::to_string(mode));
      UseRule(AnyAnswer);
      InMode(static_cast<KorMeasureModes>(mode));
      EXPECT_NO_THROW(call(driver));
    }
  }
}

TEST_F(BxTest, GuardDuringAStop) {
  // The quality and crest gets still ask; the peak MER refuses; the window returns quietly.
  UseRule(AnyAnswer);
  // korNORM is a wrong mode for the three members below. Without the stop, each of them would
  // raise the mode error, as the matrix shows.
  InMode(korNORM);
  run.Stop();
  // A stopped read returns 0, and the prefix "---" is what tells it from a measured zero.
  EXPECT_EQ(driver.MeasureOfdmSignalToNoiseRatio(), 0);
  EXPECT_EQ(driver.Prefix().ToString(), "---");
  // The query went out once although the mode was wrong, so during a stop the guard lets this get
  // through.
  EXPECT_EQ(Sent(*port, "READ:DVBT:SIGNAL:NOISE?"), 1);
  EXPECT_EQ(driver.MeasureTdCrestFactorAqu(), 0);
  EXPECT_EQ(Sent(*port, "READ:DVBT:CRES:ACQ?"), 1);
  ExpectRaises([&] { driver.MeasureOfdmMerPeakPct(); }, kBadMeasureMode, "clsKorBx.MeasureOfdmMerPeakPct",
               "Wrong measurement mode selected");
  // Remembered so that the three window members below can be shown to add no traffic.
  const size_t before = port->sent().size();
  // A spectrum mode, in which the carrier window is not available.
  InMode(korSP_1);
  EXPECT_EQ(driver.MeasureOfdmStartCarrier(), 0);
  EXPECT_EQ(driver.Prefix().ToString(), "---");
  driver.setMeasureOfdmStopCarrier(10);
  driver.MeasureOfdmCarrierRange(0, 10);
  EXPECT_EQ(port->sent().size(), before);
  // The stop is taken back so that it cannot reach code that runs after this test.
  run.Reset();
}

TEST_F(BxTest, AGuardWithoutAKnownModeAsksForItOnce) {
  // No mode is set beforehand, so the first guard has to ask. The script holds the mode query
  // once, and a second guard that asked again would break it.
  Use(Wire().ask("SENS:DVBT:MEAS?", "PAR").ask("READ:DVBT:JITTER?", "0.8").ask("READ:DVBT:IQ:QERROR?", "0.1"));
  EXPECT_EQ(driver.MeasureOfdmPhaseJitter(), 0.8);
  EXPECT_EQ(driver.MeasureOfdmIqPhaseError(), 0.1);
  EXPECT_TRUE(port->done());

  Use(Wire().refused("SENS:DVBT:MEAS?"));
  // Forgets the mode learned above, otherwise the guard would pass without sending the query that
  // is to be refused.
  driver.mblnMeasureModeValid = false;
  // The error carries the name of MeasureMode, whose query failed, and not that of the member the
  // caller used.
  ExpectRaises([&] { driver.MeasureOfdmPhaseJitter(); }, kQueryFailed, "clsKorBx.MeasureMode",
               "Get MeasureMode failed.  Error : " + kReceiverError);
  EXPECT_TRUE(port->done());
}

// ---------------------------------------------------------------- scalar reads

// One get: the mode it runs in, its query, the reply, and what it returns and leaves.
struct Scalar {
  const char* query;
  KorMeasureModes mode;
  // Returns double so that whole-number and enumerated gets fit the same table. Their values are
  // small enough to be held exactly.
  std::function<double(clsKorBx&)> get;
  const char* reply;
  double value;
  // What the driver must hold in front of the number after the read, and in the next field behind
  // it. Both are empty for a plain number.
  const char* prefix;
  const char* postfix;
};

TEST_F(BxTest, ScalarRepliesToValuePrefixAndPostfix) {
  // Some rows show a conversion. The frequency offset is multiplied by 1000, so "-1.25" gives
  // -1250. Whole numbers round a half to the even neighbour: 98.5 gives 98, 99.5 gives 100, 1500.5
  // gives 1500 and 1501.5 gives 1502. "UND3" becomes 3 with the prefix UNDER, and quotation marks
  // around a number are dropped.
  const Scalar cases[] = {
      {"READ:DVBT:BER:BVIT?", korNORM, [](clsKorBx& d) { return d.MeasureBerBeforeVit(); }, "2.5E-4 (12/100)", 2.5e-4,
       "", "(12/100)"},
      {"READ:DVBT:BER:BRS?", korNORM, [](clsKorBx& d) { return d.MeasureBerBeforeRS(); }, "<1E-9 (n/m)", 1e-9, "<",
       "(n/m)"},
      {"READ:DVBT:BER:ARS?", korNORM, [](clsKorBx& d) { return d.MeasureBerAfterRS(); }, "1.0E-5 (100/100)", 1e-5, "",
       "(100/100)"},
      {"READ:DVBT:TS:BITRATE?", korUndefined, [](clsKorBx& d) { return d.MeasureTsBitrate(); }, "24.128", 24.128, "",
       ""},
      {"READ:DVBT:BITRATE:OFFSET?", korCENV, [](clsKorBx& d) { return d.MeasureBitrateOffset(); }, "-1.5", -1.5, "",
       ""},
      {"READ:DVBT:FREQ:OFFSET?", korNORM, [](clsKorBx& d) { return d.MeasureFrequencyOffset(); }, "-1.25", -1250, "",
       ""},
      {"READ:DVBT:FREQ:OFFSET?", korNORM, [](clsKorBx& d) { return d.MeasureFrequencyOffset(); }, "0.0005", 0.5, "",
       ""},
      {"READ:DVBT:MER:RMS? DB", korHIST, [](clsKorBx& d) { return d.MeasureOfdmMerRmsDb(); }, "32.1", 32.1, "", ""},
      {"READ:DVBT:MER:RMS? PCT", korPAR, [](clsKorBx& d) { return d.MeasureOfdmMerRmsPct(); }, ">2.5", 2.5, ">", ""},
      {"READ:DVBT:MER:PEAK? PCT", korPAR, [](clsKorBx& d) { return d.MeasureOfdmMerPeakPct(); }, "8.0", 8, "", ""},
      {"READ:DVBT:CARRIER:SUPPRESSION?", korPAR, [](clsKorBx& d) { return d.MeasureOfdmCarrierSuppression(); },
       "OVER45", 45, "OVER", ""},
      {"READ:DVBT:CARRIER:SUPPRESSION:PHASE?", korPAR,
       [](clsKorBx& d) { return d.MeasureOfdmCarrierSuppressionPhase(); }, "12 (deg)", 12, "", "(deg)"},
      {"READ:DVBT:SIGNAL:NOISE?", korPAR, [](clsKorBx& d) { return d.MeasureOfdmSignalToNoiseRatio(); }, "UND3",
       3, "UNDER", ""},
      {"READ:DVBT:IQ:IMBALANCE?", korPAR, [](clsKorBx& d) { return d.MeasureOfdmIqAmplImbalance(); }, "\"0.3\"", 0.3,
       "", ""},
      {"READ:DVBT:AVERAGE:PROGRESS?", korPAR, [](clsKorBx& d) { return d.MeasureOfdmAverage(); }, "99.5", 100, "", ""},
      {"READ:DVBT:AVERAGE:PROGRESS?", korPAR, [](clsKorBx& d) { return d.MeasureOfdmAverage(); }, "98.5", 98, "", ""},
      {"READ:DVBT:CREST:MAX?", korCCDF, [](clsKorBx& d) { return d.MeasureTdCcdfCrestFactorMax(); }, "11.3", 11.3, "",
       ""},
      {"READ:DVBT:CRES:ACQ?", korADIS, [](clsKorBx& d) { return d.MeasureTdCrestFactorAqu(); }, "100.5", 100, "", ""},
      {"READ:DVBT:CRES:ACQ?", korCENV, [](clsKorBx& d) { return d.MeasureTdCrestFactorAqu(); }, "99.5", 100, "", ""},
      {"SENS:DVBT:NOISE?", korNORM, [](clsKorBx& d) { return d.MeasureCdAddNoiseCn(); }, "20.5", 20.5, "", ""},
      {"SENS:DVBT:INT:COUN?", korNORM, [](clsKorBx& d) { return d.MeasureCdSymbolCount(); }, "1500.5", 1500, "", ""},
      {"SENS:DVBT:INT:COUN?", korNORM, [](clsKorBx& d) { return d.MeasureCdSymbolCount(); }, "1501.5", 1502, "", ""},
      {"SENSE:DVBT:BERATE:INTEGRATION?", korNORM, [](clsKorBx& d) { return d.SpecFuncMinBerIntegration(); }, "1000",
       korBer1000, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.query) + " " + c.reply);
    // Each script holds a single query. With the mode set below, the guard has no need to ask, and
    // a retry would find nothing to answer it.
    Use(Wire().ask(c.query, c.reply));
    InMode(c.mode);
    EXPECT_DOUBLE_EQ(c.get(driver), c.value);
    // Checked after the get, because it is the read that fills prefix and postfix.
    EXPECT_EQ(driver.Prefix().ToString(), c.prefix);
    EXPECT_EQ(driver.Postfix().ToString(), c.postfix);
    EXPECT_TRUE(port->done());
  }
}

TEST_F(BxTest, ABitErrorRatioWithoutItsCountIsAskedAgainAndNamedAtEveryTry) {
  // A count with junk after it, or a status word in place of the ratio: one noisy line costs
  // a try, and the next gives the ratio with its own count.
  for (const char* noise : {"1.1E-7 (10/10)#junk", "NORF", "1.1E-7", "1.1E-7 (10/10", "(10/10)", ""}) {
    SCOPED_TRACE(noise);
    // The unusable reply comes first and the good one second, so the read succeeds only if the
    // driver asks exactly twice.
    Use(Wire().ask("READ:DVBT:BER:BRS?", noise).ask("READ:DVBT:BER:BRS?", "2.0E-7 (20/100)"));
    InMode(korNORM);
    EXPECT_DOUBLE_EQ(driver.MeasureBerBeforeRS(), 2.0e-7);
    // Nothing of the first reply may remain: "1.1E-7 (10/10)#junk" followed by the good line must
    // leave (20/100), not (10/10).
    EXPECT_EQ(driver.Postfix().ToString(), "(20/100)");
    EXPECT_TRUE(port->done());
    // One repeated try costs one second on the test's clock.
    EXPECT_EQ(Waited(), 1);
  }
  // At every try the read fails, and says the query and what came.
  for (const char* reply : {"NORF", "1.1E-7 (10/10)#junk"}) {
    SCOPED_TRACE(reply);
    driver.ForgetUnreadReplies();
    // The same unusable reply comes back at every try until the driver gives up.
    Use(Wire().unread("READ:DVBT:BER:BRS?", reply));
    try {
      driver.MeasureBerBeforeRS();
      ADD_FAILURE() << "read a ratio from " << reply;
    } catch (const VelError& e) {
      // The description stays short. The query and the reply are found only in the longer text
      // that WhatHappened builds.
      EXPECT_EQ(e.Description(), "Get MeasureBerBeforeRS failed");
      EXPECT_EQ(trasso::WhatHappened(e), std::string("Get MeasureBerBeforeRS failed: The reply to READ:DVBT:BER:BRS? "
                                                     "could not be read: \"") + reply + "\"");
    }
    // A failed read leaves the same prefix as a read without a value, so no sign from an earlier
    // reading remains.
    EXPECT_EQ(driver.Prefix().ToString(), "---");
    EXPECT_TRUE(port->done());
  }
}

TEST_F(BxTest, ScalarFailuresNameTheMember) {
  // 40000 is past 32767, the end of a signed 16-bit number, and 70000 is past the unsigned end
  // too. 1E10 does not fit 32 bits. 1E306 is a valid double as received, but times 1000 it exceeds
  // the largest one, about 1.8E308.
  const std::tuple<const char*, KorMeasureModes, Call, const char*> cases[] = {
      {"READ:DVBT:AVERAGE:PROGRESS?", korPAR, [](clsKorBx& d) { d.MeasureOfdmAverage(); }, "40000"},
      {"READ:DVBT:CRES:ACQ?", korCCDF, [](clsKorBx& d) { d.MeasureTdCrestFactorAqu(); }, "70000"},
      {"READ:DVBT:FREQ:OFFSET?", korNORM, [](clsKorBx& d) { d.MeasureFrequencyOffset(); }, "1E306"},
      {"SENSE:DVBT:BERATE:INTEGRATION?", korNORM, [](clsKorBx& d) { d.SpecFuncMinBerIntegration(); }, "1E10"},
      {"READ:DVBT:OFDM:UNLOCKED?", korNORM, [](clsKorBx& d) { d.MeasureCarrierLoopOutOfLock(); }, "maybe"},
  };
  // Paired with the cases by position, so a new case needs its name at the same place here.
  const char* names[] = {"MeasureOfdmAverage", "MeasureTdCrestFactorAqu", "MeasureFrequencyOffset",
                         "SpecFuncMinBerIntegration", "MeasureCarrierLoopOutOfLock"};
  int i = 0;
  for (const auto& [query, mode, call, reply] : cases) {
    const std::string name = names[i++];
    SCOPED_TRACE(name);
    // A number the member cannot take (outside its width, or past a double once in Hz) and a
    // reply that is no truth value are asked for again; the last one fails the read.
    Use(Wire().unread(query, reply));
    InMode(mode);
    ExpectRaises([&] { call(driver); }, kQueryFailed, "clsKorBx." + name, "Get " + name + " failed");
    EXPECT_TRUE(port->done());
  }
  // A refusal by the receiver differs from an unreadable reply: its error text goes on with what
  // the receiver reported.
  Use(Wire().refused("READ:DVBT:CREST:MARGIN?"));
  InMode(korCCDF);
  ExpectRaises([&] { driver.MeasureTdCcdfCrestFactorMargin(); }, kQueryFailed,
               "clsKorBx.MeasureTdCcdfCrestFactorMargin",
               "Get MeasureTdCcdfCrestFactorMargin failed.  Error : " + kReceiverError);
  EXPECT_TRUE(port->done());
}

TEST_F(BxTest, ADashedReplyIsAskedElevenTimesThenReadsZero) {
  UseRule(Always("---"));
  InMode(korPAR);
  // Dashes mean that no value is available, which is a result and not an error: the get returns 0
  // and the prefix keeps the dashes.
  EXPECT_EQ(driver.MeasureOfdmMerRmsDb(), 0);
  EXPECT_EQ(driver.Prefix().ToString(), "---");
  // One first try and ten repeats, with a one-second pause between tries, which makes the ten
  // seconds below.
  EXPECT_EQ(Sent(*port, "READ:DVBT:MER:RMS? DB"), 11);
  EXPECT_EQ(Waited(), 10);
  // A lock state without a truth value fails.
  ExpectRaises([&] { driver.MeasureMpegTsUnSync(); }, kQueryFailed, "clsKorBx.MeasureMpegTsUnSync",
               "Get MeasureMpegTsUnSync failed");
}

// ---------------------------------------------------------------- BER and locks

TEST_F(BxTest, BerResetIntegrationAndLockStates) {
  Use(Wire().cmd("SENS:DVBT:BER:RES"));
  // A mark to show that the reset, not being a reading, leaves the prefix alone.
  driver.mstrPrefix = "x";
  driver.MeasureResetBer();
  EXPECT_EQ(driver.Prefix().ToString(), "x");
  EXPECT_TRUE(port->done());

  Use(Wire().refused("SENS:DVBT:BER:RES"));
  ExpectRaises([&] { driver.MeasureResetBer(); }, kCommandFailed, "clsKorBx.MeasureResetBer",
               "MeasureResetBer failed.  Error : " + kReceiverError);

  // The let passes the number on without checking it: even 7 is sent as it is.
  for (const auto& [value, digits] : std::vector<std::pair<int, const char*>>{{100, "100"}, {0, "0"}, {7, "7"}}) {
    Use(Wire().cmd(std::string("SENS:DVBT:BERATE:INTEGRATION ") + digits));
    driver.setSpecFuncMinBerIntegration(static_cast<KorSpecFuncMinBerIntegrations>(value));
    EXPECT_TRUE(port->done());
  }
  // "0" holds none of the four words: asked again up to the limit, then read.
  UseRule(Always("0"));
  // After the last try "0" is taken as korBerEXT and raises nothing, unlike an unreadable ratio.
  // The eleven queries below are the first try and ten repeats.
  EXPECT_EQ(driver.SpecFuncMinBerIntegration(), korBerEXT);
  EXPECT_EQ(Sent(*port, "SENSE:DVBT:BERATE:INTEGRATION?"), 11);

  // Loss of lock drops the kept impulse response; lock present keeps it.
  const std::tuple<const char*, const char*, bool, std::function<bool(clsKorBx&)>> locks[] = {
      {"READ:DVBT:OFDM:UNLOCKED?", "1", true, [](clsKorBx& d) { return d.MeasureCarrierLoopOutOfLock(); }},
      {"READ:DVBT:OFDM:UNLOCKED?", "0", false, [](clsKorBx& d) { return d.MeasureCarrierLoopOutOfLock(); }},
      {"READ:DVBT:MPEG:TS:LOCKED?", "0", true, [](clsKorBx& d) { return d.MeasureMpegTsUnSync(); }},
      {"READ:DVBT:MPEG:TS:LOCKED?", "1", false, [](clsKorBx& d) { return d.MeasureMpegTsUnSync(); }},
  };
  // The two queries have opposite senses: a "1" to UNLOCKED means the lock is lost, a "1" to
  // LOCKED means it is there. Both gets return true for a loss.
  for (const auto& [query, reply, lost, get] : locks) {
    SCOPED_TRACE(std::string(query) + " " + reply);
    Use(Wire().ask(query, reply));
    driver.mblnImpulseResponseValid = true;
    EXPECT_EQ(get(driver), lost);
    EXPECT_EQ(driver.mblnImpulseResponseValid, !lost);
    EXPECT_TRUE(port->done());
    // During a stop: False, and the kept response stays.
    Use(Wire().ask(query, reply));
    // Set again because the read above has cleared it in the rows where the lock was lost.
    driver.mblnImpulseResponseValid = true;
    run.Stop();
    // False even where the reply says the lock is lost, so during a stop the result says nothing
    // about the receiver.
    EXPECT_FALSE(get(driver));
    EXPECT_TRUE(driver.mblnImpulseResponseValid);
    // Taken back before the next row, whose first read must run without a stop.
    run.Reset();
  }
}

// ---------------------------------------------------------------- carrier window

TEST_F(BxTest, CarrierRangeWritesBothEndsWithTheirBlanks) {
  // The last carrier depends on the FFT mode: 6816 for 8K and 1704 for 2K. Start and stop may be
  // equal, as in 852, 852. With the mode unknown, 6816 is still accepted. The command has two
  // blanks before the start and one before the stop, and the script compares it as text.
  const std::tuple<const char*, int, int, const char*> cases[] = {
      {"8K", 0, 6816, "SENSE:DVBT:CARRIER:START_STOP  0, 6816"},
      {"2K", 0, 1704, "SENSE:DVBT:CARRIER:START_STOP  0, 1704"},
      {"2K", 852, 852, "SENSE:DVBT:CARRIER:START_STOP  852, 852"},
      {"---", 0, 6816, "SENSE:DVBT:CARRIER:START_STOP  0, 6816"},
  };
  for (const auto& [fft, start, stop, command] : cases) {
    SCOPED_TRACE(command);
    driver.mintRetryLimit = 0;
    // The mode query is scripted once. With no repeats allowed, the "---" row takes that reply as
    // final and does not ask again.
    Use(Wire().ask("READ:DVBT:TPS:FFT:MODE?", fft).cmd(command));
    driver.mintRetryLimit = 0;
    InMode(korPAR);
    driver.MeasureOfdmCarrierRange(start, stop);
    EXPECT_TRUE(port->done());
  }
  // All three are tried with 2K, where 1704 is the end. In the second row both ends are wrong, -1
  // and 5000, and the text names the start, so the start is checked first.
  const std::tuple<int, int, const char*> refused[] = {
      {0, 6816, "intStop value out of range"},
      {-1, 5000, "intStart value out of range"},
      {100, 50, "intStart value greater than intStop value"},
  };
  for (const auto& [start, stop, text] : refused) {
    SCOPED_TRACE(text);
    // Only the mode query is scripted, so a refused range must not send its command.
    Use(Wire().ask("READ:DVBT:TPS:FFT:MODE?", "2K"));
    InMode(korPAR);
    ExpectRaises([&] { driver.MeasureOfdmCarrierRange(start, stop); }, kInvalid, "clsKorBx.MeasureOfdmCarrierRange",
                 text);
    EXPECT_TRUE(port->done());
  }
  // Every failure of the command is the method's own, 40006 included.
  Use(Wire().ask("READ:DVBT:TPS:FFT:MODE?", "8K").cmd("SENSE:DVBT:CARRIER:START_STOP  0, 10"));
  // The connection drops on the command itself, after the mode was read normally.
  port->FailOn("SENSE:DVBT:CARRIER:START_STOP  0, 10", FakePort::Dropped());
  InMode(korPAR);
  ExpectRaises([&] { driver.MeasureOfdmCarrierRange(0, 10); }, kCommandFailed, "clsKorBx.MeasureOfdmCarrierRange",
               "MeasureOfdmCarrierRange method failed");
}

TEST_F(BxTest, CarrierEndsAreReadFromOneReply) {
  // Blanks after the comma and text behind the second number do no harm: "0, 6816 (8K)" gives 0
  // and 6816.
  const std::tuple<const char*, int, int> cases[] = {{"12,345", 12, 345}, {"0, 6816 (8K)", 0, 6816}};
  for (const auto& [reply, start, stop] : cases) {
    // Scripted twice because each get sends its own query: the window is not kept between them.
    Use(Wire().ask("SENSE:DVBT:CARRIER:START_STOP?", reply).ask("SENSE:DVBT:CARRIER:START_STOP?", reply));
    InMode(korCDI);
    EXPECT_EQ(driver.MeasureOfdmStartCarrier(), start);
    EXPECT_EQ(driver.MeasureOfdmStopCarrier(), stop);
    EXPECT_TRUE(port->done());
  }
  // A reply without the end, or with one outside 16 bits, is asked for again; the last one
  // fails the get.
  Use(Wire().ask("SENSE:DVBT:CARRIER:START_STOP?", "12").unread("SENSE:DVBT:CARRIER:START_STOP?", "12"));
  InMode(korPAR);
  EXPECT_EQ(driver.MeasureOfdmStartCarrier(), 12);
  // The message quotes the last reply, and its text, double blank included, is compared exactly.
  ExpectRaises([&] { driver.MeasureOfdmStopCarrier(); }, kInvalid, "clsKorBx.MeasureOfdmStopCarrier",
               "Device did  not report a stop carrier (12)");
  UseRule(Always("---"));
  InMode(korPAR);
  ExpectRaises([&] { driver.MeasureOfdmStartCarrier(); }, kInvalid, "clsKorBx.MeasureOfdmStartCarrier",
               "Device did not report a start carrier (---)");
  ExpectRaises([&] { driver.MeasureOfdmStopCarrier(); }, kInvalid, "clsKorBx.MeasureOfdmStopCarrier",
               "Device did  not report a stop carrier (---)");
  // The end is present but does not fit: 40000 is above 32767. This gives kQueryFailed, while a
  // missing end gives kInvalid.
  Use(Wire().unread("SENSE:DVBT:CARRIER:START_STOP?", "0,40000"));
  InMode(korPAR);
  ExpectRaises([&] { driver.MeasureOfdmStopCarrier(); }, kQueryFailed, "clsKorBx.MeasureOfdmStopCarrier",
               "Get MeasureOfdmStopCarrier failed");
}

TEST_F(BxTest, CarrierEndLetsSendTheOtherEndAsTheReceiverHasIt) {
  // The stop is at 100, so a start of 200 is refused. The script ends after the two queries: the
  // check needs the window, but no command may follow.
  Use(Wire().ask("READ:DVBT:FFT:MODE?", "8K").ask("SENSE:DVBT:CARRIER:START_STOP?", "0,100"));
  InMode(korPAR);
  ExpectRaises([&] { driver.setMeasureOfdmStartCarrier(200); }, kInvalid, "clsKorBx.MeasureOfdmStartCarrier",
               "MeasureOfdmStartCarrier value out of range");
  EXPECT_TRUE(port->done());

  // Each let takes three steps: ask the FFT mode, read the window, then write both ends in one
  // command. The receiver has no command here for a single end, so the other one is sent back as
  // just read.
  Use(Wire()
          .ask("READ:DVBT:FFT:MODE?", "8K")
          .ask("SENSE:DVBT:CARRIER:START_STOP?", "0,100")
          .cmd("SENSE:DVBT:CARRIER:START_STOP  0, 300")
          .ask("READ:DVBT:FFT:MODE?", "8K")
          .ask("SENSE:DVBT:CARRIER:START_STOP?", "0,300")
          .cmd("SENSE:DVBT:CARRIER:START_STOP  200, 300")
          .ask("READ:DVBT:FFT:MODE?", "8K")
          .ask("SENSE:DVBT:CARRIER:START_STOP?", "10,100")
          .cmd("SENSE:DVBT:CARRIER:START_STOP  100, 100"));
  InMode(korPAR);
  // The stop has to move first. With it at 100, the start of 200 set next would be refused, as
  // shown above. Here the first let sends 0, 300 and the second 200, 300.
  driver.setMeasureOfdmStopCarrier(300);
  driver.setMeasureOfdmStartCarrier(200);
  driver.setMeasureOfdmStartCarrier(100);  // equal to the stop
  EXPECT_TRUE(port->done());

  // The measured FFT mode bounds the new end before the window is read; unknown: no bound.
  Use(Wire().ask("READ:DVBT:FFT:MODE?", "2K"));
  InMode(korPAR);
  // 1705 is one past the last carrier of 2K. The window query is not in the script, so asking for
  // it would fail the test.
  ExpectRaises([&] { driver.setMeasureOfdmStopCarrier(1705); }, kInvalid, "clsKorBx.MeasureOfdmStopCarrier",
               "MeasureOfdmStopCarrier value out of range");
  EXPECT_TRUE(port->done());
  driver.mintRetryLimit = 0;
  Use(Wire()
          .ask("READ:DVBT:FFT:MODE?", "---")
          .ask("SENSE:DVBT:CARRIER:START_STOP?", "5,100")
          .cmd("SENSE:DVBT:CARRIER:START_STOP  5, 9000"));
  driver.mintRetryLimit = 0;
  InMode(korPAR);
  // 9000 is above the limits of both FFT modes and is still sent, because without a known mode
  // there is nothing to compare it with.
  driver.setMeasureOfdmStopCarrier(9000);
  EXPECT_TRUE(port->done());

  // A failed read of the other end reaches the caller as that get's error.
  Use(Wire().ask("READ:DVBT:FFT:MODE?", "8K").refused("SENSE:DVBT:CARRIER:START_STOP?"));
  InMode(korPAR);
  // The start was being set, yet the source names MeasureOfdmStopCarrier, because the let reads
  // the other end through that get.
  ExpectRaises([&] { driver.setMeasureOfdmStartCarrier(5); }, kQueryFailed, "clsKorBx.MeasureOfdmStopCarrier",
               "Get MeasureOfdmStopCarrier failed.  Error : " + kReceiverError);
  EXPECT_TRUE(port->done());
}

TEST_F(BxTest, CarrierLetSendsNothingWhenAStopCutTheOtherEndsReadShort) {
  // The stop arrives while the other end is read: its 0 must not reach the receiver.
  UseRule([this](const std::string& cmd) -> std::optional<std::string> {
    if (cmd == "SYST:ERR?") return "0,\"No error\"";
    if (cmd == "READ:DVBT:FFT:MODE?") return "8K";
    if (cmd == "SENSE:DVBT:CARRIER:START_STOP?") {
      // The stop is raised inside the reply, after the let has begun. A check made only at its
      // start would not notice it.
      run.Stop();
      return "0,100";
    }
    return std::nullopt;
  });
  InMode(korPAR);
  driver.setMeasureOfdmStopCarrier(50);
  // This is what would go out if the 0 of the cut read were taken for the start: a valid-looking
  // command that moves the window.
  EXPECT_EQ(Sent(*port, "SENSE:DVBT:CARRIER:START_STOP  0, 50"), 0);
  // The blank at the end of the searched text matters: it matches a command with any numbers but
  // not the query, which has a question mark there and was rightly sent.
  for (const auto& c : port->sent()) EXPECT_EQ(c.rfind("SENSE:DVBT:CARRIER:START_STOP ", 0), std::string::npos) << c;
  run.Reset();
}

// ---------------------------------------------------------------- alarm statistics

TEST_F(BxTest, AlarmStatisticsReportDecodedFieldByField) {
  // The report has sixteen fields: the monitoring time, six times each followed by a field that is
  // not decoded (the x), and three counts. The counts here are 12, dashes and 3.
  const std::string report = "1:00:00,0:00:05,x,0:00:10,x,0:01:00,x,0:00:00,x,0:00:02,x,0:00:30,x,12,---,3";
  Use(Wire().ask("READ:DVBT:ALAR:STAT?", report));
  auto stats = driver.AlarmStatistics();
  ASSERT_TRUE(stats);
  // Times are kept in days, so 0:00:05 is 5 / 86400. The comparisons allow 1e-12 of a day, far
  // less than a second.
  const double second = 1.0 / 86400;
  EXPECT_EQ(stats->Statistics(), report);
  EXPECT_NEAR(stats->MonitoringTime(), 3600 * second, 1e-12);
  EXPECT_NEAR(stats->Level(), 5 * second, 1e-12);
  EXPECT_NEAR(stats->Synchronisation(), 10 * second, 1e-12);
  EXPECT_NEAR(stats->ModErrorRatio(), 60 * second, 1e-12);
  EXPECT_EQ(stats->BerBeforeVit(), 0);
  EXPECT_NEAR(stats->BerBeforeRs(), 2 * second, 1e-12);
  EXPECT_NEAR(stats->MpegDataErrorTime(), 30 * second, 1e-12);
  EXPECT_EQ(stats->CorrCntBeforeVit(), 12);
  // A count given as dashes reads 0 in a report decoded for the first time.
  EXPECT_EQ(stats->CorrCntBeforeRs(), 0);
  EXPECT_EQ(stats->MpegDataErrorCntAfterRs(), 3);
  EXPECT_EQ(stats->BerAfterRs(), 0);
  // Shares holds optional times. The data share is the same 30 seconds as MpegDataErrorTime.
  EXPECT_NEAR(*stats->Shares().Data, 30 * second, 1e-12);
  EXPECT_TRUE(port->done());

  // The receiver's "---" for a time not known yet, the monitoring time's too, which opens
  // the report: read at the first try, those times none.
  Use(Wire().ask("READ:DVBT:ALAR:STAT?", "---,0:00:05,x,---,x,0:01:00,x,0:00:00,x,0:00:02,x,0:00:30,x,12,---,3"));
  stats = driver.AlarmStatistics();
  ASSERT_TRUE(stats);
  // A time given as dashes is absent in Shares, not zero, so a caller must test it before using
  // it.
  EXPECT_FALSE(stats->Shares().Monitoring);
  EXPECT_FALSE(stats->Shares().Sync);
  EXPECT_NEAR(*stats->Shares().Data, 30 * second, 1e-12);
  EXPECT_TRUE(port->done());

  // A count "---" in a second decoding keeps the first one's.
  stats->setStatistics("1:00:00,0:00:05,x,0:00:10,x,0:01:00,x,0:00:00,x,0:00:02,x,0:00:30,x,---,7,3");
  // The dashes in this third count field from the end leave the earlier 12 in place, while the
  // next count, dashes before, becomes 7.
  EXPECT_EQ(stats->CorrCntBeforeVit(), 12);
  EXPECT_EQ(stats->CorrCntBeforeRs(), 7);
}

TEST_F(BxTest, AlarmStatisticsThatCannotBeDecodedHandOutNoReport) {
  // Each report has one fault: the last count is missing, the level time is empty, or a count is
  // "abc". Dashes are accepted in such places, but an empty field or other text is not.
  for (const char* report : {"1:00:00,0:00:05,x,0:00:10,x,0:01:00,x,0:00:00,x,0:00:02,x,0:00:30,x,12,---",
                             "1:00:00,,x,0:00:10,x,0:01:00,x,0:00:00,x,0:00:02,x,0:00:30,x,12,---,3",
                             "1:00:00,0:00:05,x,0:00:10,x,0:01:00,x,0:00:00,x,0:00:02,x,0:00:30,x,abc,---,3"}) {
    SCOPED_TRACE(report);
    // A report that cannot be decoded is asked for again like any unreadable reply, and only the
    // last try raises the error.
    Use(Wire().unread("READ:DVBT:ALAR:STAT?", report));
    ExpectRaises([&] { driver.AlarmStatistics(); }, kQueryFailed, "clsKorBx.AlarmStatistics",
                 "Get AlarmStatistics failed");
  }
  Use(Wire().cmd("CONF:DVBT:ALAR:RES"));
  // A spectrum mode, to show that clearing the register is not tied to a measurement mode.
  InMode(korSP_2);
  driver.AlarmRegisterClear();
  // The driver pauses three seconds after the reset command.
  EXPECT_EQ(Waited(), 3);
  EXPECT_TRUE(port->done());
  Use(FakePort::Script{kErrOk, FakePort::Raise("CONF:DVBT:ALAR:RES", FakePort::Dropped())});
  ExpectRaises([&] { driver.AlarmRegisterClear(); }, kCommandFailed, "clsKorBx.AlarmRegisterClear",
               "AlarmRegisterClear method failed");
}

// ---------------------------------------------------------------- noise generator

TEST_F(BxTest, NoiseGeneratorCommandsBoundsAndFailures) {
  // The C/N is tried at both ends of its range, 2 and 56, and the symbol count at its upper end,
  // 99999. Numbers follow two blanks, the switch word only one.
  const std::pair<Call, const char*> sent[] = {
      {[](clsKorBx& d) { d.setMeasureCdAddNoise(korOn); }, "SENS:DVBT:NOISE:MODE ON"},
      {[](clsKorBx& d) { d.setMeasureCdAddNoiseCn(20.5); }, "SENS:DVBT:NOISE  20.5"},
      {[](clsKorBx& d) { d.setMeasureCdAddNoiseCn(2); }, "SENS:DVBT:NOISE  2"},
      {[](clsKorBx& d) { d.setMeasureCdAddNoiseCn(56); }, "SENS:DVBT:NOISE  56"},
      {[](clsKorBx& d) { d.setMeasureCdSymbolCount(1000); }, "SENS:DVBT:INT:COUN  1000"},
      {[](clsKorBx& d) { d.setMeasureCdSymbolCount(99999); }, "SENS:DVBT:INT:COUN  99999"},
  };
  for (const auto& [call, command] : sent) {
    SCOPED_TRACE(command);
    Use(Wire().cmd(command));
    call(driver);
    EXPECT_TRUE(port->done());
  }
  // The script is empty for all the refusals below: a value out of range must be stopped before
  // anything is sent.
  Use(FakePort::Script{});
  // The values lie just outside: 1.99 and 56.01 for the C/N, 0 and 100000 for the symbol count,
  // and 2 for a switch that knows on and off. The message repeats the value as given.
  const std::tuple<Call, const char*, const char*> refused[] = {
      {[](clsKorBx& d) { d.setMeasureCdAddNoise(static_cast<KorSwitchStates>(2)); }, "clsKorBx.MeasureCdAddNoise",
       "Invalid property value (MeasureCdAddNoise = 2)"},
      {[](clsKorBx& d) { d.setMeasureCdAddNoiseCn(1.99); }, "clsKorBx.MeasureCdAddNoiseCn",
       "Invalid property value (MeasureCdAddNoiseCn = 1.99)"},
      {[](clsKorBx& d) { d.setMeasureCdAddNoiseCn(56.01); }, "clsKorBx.MeasureCdAddNoiseCn",
       "Invalid property value (MeasureCdAddNoiseCn = 56.01)"},
      {[](clsKorBx& d) { d.setMeasureCdSymbolCount(0); }, "clsKorBx.MeasureCdSymbolCount",
       "Invalid property value (MeasureCdSymbolCount = 0)"},
      {[](clsKorBx& d) { d.setMeasureCdSymbolCount(100000); }, "clsKorBx.MeasureCdSymbolCount",
       "Invalid property value (MeasureCdSymbolCount = 100000)"},
  };
  for (const auto& [call, source, text] : refused) {
    SCOPED_TRACE(text);
    ExpectRaises([&] { call(driver); }, kInvalid, source, text);
  }
  EXPECT_TRUE(port->done());

  // The two noise lets fail as queries; the C/N failures name it with a trailing blank.
  Use(Wire().refused("SENS:DVBT:NOISE:MODE OFF"));
  ExpectRaises([&] { driver.setMeasureCdAddNoise(korOff); }, kQueryFailed, "clsKorBx.MeasureCdAddNoise",
               "Let MeasureCdAddNoise failed.  Error : " + kReceiverError);
  Use(Wire().refused("SENS:DVBT:NOISE?"));
  ExpectRaises([&] { driver.MeasureCdAddNoiseCn(); }, kQueryFailed, "clsKorBx.MeasureCdAddNoiseCn ",
               "Get MeasureCdAddNoiseCn  failed.  Error : " + kReceiverError);
  Use(Wire().refused("SENS:DVBT:NOISE  10"));
  ExpectRaises([&] { driver.setMeasureCdAddNoiseCn(10); }, kQueryFailed, "clsKorBx.MeasureCdAddNoiseCn ",
               "Let MeasureCdAddNoiseCn  failed.  Error : " + kReceiverError);
  Use(Wire().refused("SENS:DVBT:INT:COUN  5"));
  // Unlike the noise lets above, this one reports kCommandFailed. The value 5 is within range, so
  // the error comes from the receiver's refusal.
  ExpectRaises([&] { driver.setMeasureCdSymbolCount(5); }, kCommandFailed, "clsKorBx.MeasureCdSymbolCount",
               "Let MeasureCdSymbolCount failed.  Error : " + kReceiverError);

  // The first get uses up the "1", which reads as on. The second gets "on" at every try, a word
  // the driver does not recognise, and fails with kInvalid and the word in its text.
  Use(Wire().ask("SENS:DVBT:NOISE:MODE?", "1").unread("SENS:DVBT:NOISE:MODE?", "on"));
  EXPECT_EQ(driver.MeasureCdAddNoise(), korOn);
  ExpectRaises([&] { driver.MeasureCdAddNoise(); }, kInvalid, "clsKorBx.MeasureCdAddNoise",
               "Device reported an unrecognised measurement mode (on)");
  EXPECT_TRUE(port->done());
}

}  // namespace
}  // namespace vel::test
