// clsKorDx measurements against the scripted port: the measurement-mode guards, the BER
// reply's parts, packet errors, the alarm report and the crest-factor acquisition.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>

#include "platform/trasso/Trasso.h"
#include "tests/driver/dx_fixture.h"

namespace vel::test {
namespace {

using namespace vel::driver::dx;

// One guarded member as a table row. The name is also used to build the expected error source
// ("clsKorDx." + name) and the text "Get <name> failed", so it must be spelled exactly as the
// driver reports it.
struct Reading {
  const char* name;
  const char* query;
  // The result is widened to double so that members returning whole numbers fit the same table as
  // the others.
  std::function<double(DxState&)> read;
  std::vector<KorMeasureModes> allowed;
  bool guardOnStop = false;  // refused outside its modes also during a stop
};

// The table is built on the first call and lives until the program ends, so references and
// pointers to its rows stay valid between tests.
const std::vector<Reading>& Readings() {
  static const std::vector<Reading> r = {
      {"MeasureQamCarrierSuppression", "READ:QAM:CARRIER:SUPPRESSION?", [](DxState& d) { return d.MeasureQamCarrierSuppression(); }, {korPAR}},
      {"MeasureQamMerRmsDb", "READ:QAM:MER:RMS?", [](DxState& d) { return d.MeasureQamMerRmsDb(); }, {korNORM, korHIST, korPAR}},
      {"MeasureQamMerRmsPct", "READ:QAM:MERPERCENT:RMS?", [](DxState& d) { return d.MeasureQamMerRmsPct(); }, {korNORM, korHIST, korPAR}},
      {"MeasureQamEvmRms", "READ:QAM:EVM:RMS?", [](DxState& d) { return d.MeasureQamEvmRms(); }, {korNORM, korHIST, korPAR}},
      {"MeasureSymbolRateOffset", "READ:QAM:SYMBOL:OFFSET?", [](DxState& d) { return d.MeasureSymbolRateOffset(); }, {korNORM}},
      {"MeasureQamPhaseJitter", "READ:QAM:JITTER?", [](DxState& d) { return d.MeasureQamPhaseJitter(); }, {korPAR}},
      {"MeasureQamIqQuadError", "READ:QAM:IQ:PHERROR?", [](DxState& d) { return d.MeasureQamIqQuadError(); }, {korPAR}},
      {"MeasureQamIqAmplImbalance", "READ:QAM:IQ:IMBALANCE?", [](DxState& d) { return d.MeasureQamIqAmplImbalance(); }, {korPAR}},
      {"MeasureQamSignalToNoiseRatio", "READ:QAM:SIGNAL:NOISE?", [](DxState& d) { return d.MeasureQamSignalToNoiseRatio(); }, {korPAR}},
      {"MeasureQamMerPeakPct", "READ:QAM:MERP:PEAK?", [](DxState& d) { return d.MeasureQamMerPeakPct(); }, {korPAR}, true},
      {"MeasureQamEvmPeak", "READ:QAM:EVM:PEAK?", [](DxState& d) { return d.MeasureQamEvmPeak(); }, {korPAR}},
      {"MeasureBERBeforeRS", "READ:QAM:BERATE:BRS?", [](DxState& d) { return d.MeasureBERBeforeRS(); }, {korNORM}},
      {"MeasureBERAfterRS", "READ:QAM:BERATE:ARS?", [](DxState& d) { return d.MeasureBERAfterRS(); }, {korNORM}},
      {"MeasurePacketErrRatio", "READ:QAM:PACK:ERROR:RATIO?", [](DxState& d) { return d.MeasurePacketErrRatio(); }, {korNORM}},
      {"MeasurePacketErrPerSec", "READ:QAM:PACK:ERROR?", [](DxState& d) { return d.MeasurePacketErrPerSec(); }, {korNORM}},
      {"MeasureFrequencyOffset", "READ:QAM:FREQUENCY:OFFSET?", [](DxState& d) { return d.MeasureFrequencyOffset(); }, {korNORM}},
      {"MeasureTdCcdfCrestFactorMargin", "READ:QAM:CREST:MARGIN?", [](DxState& d) { return d.MeasureTdCcdfCrestFactorMargin(); }, {korADIS, korCCDF, korCENV}},
      {"MeasureTdCcdfCrestFactorMax", "READ:QAM:CREST:MAX?", [](DxState& d) { return d.MeasureTdCcdfCrestFactorMax(); }, {korADIS, korCCDF, korCENV}},
      {"MeasureTdCcdfCrestFactorCurrent", "READ:QAM:CREST:CURRENT?", [](DxState& d) { return d.MeasureTdCcdfCrestFactorCurrent(); }, {korADIS, korCCDF, korCENV}},
      {"MeasureTdCrestFactorAqu", "READ:QAM:CRES:ACQ?", [](DxState& d) { return d.MeasureTdCrestFactorAqu(); }, {korADIS, korCCDF, korCENV}},
      {"MeasureTdCcdfPapr", "READ:QAM:CCDF:PAPR?", [](DxState& d) { return d.MeasureTdCcdfPapr(); }, {korCCDF, korCENV}, true},
      {"MeasureTdCcdfPaprDelta", "READ:QAM:CCDF:PAPR:DELT?", [](DxState& d) { return d.MeasureTdCcdfPaprDelta(); }, {korCCDF, korCENV}, true},
  };
  return r;
}

// Every cached measurement mode against every guarded reading: the query, or 2016 with
// the member's source and nothing sent; with a stop requested, the members that let a
// stop pass send their query and return 0.
TEST_F(DxTest, CachedModeByMemberGivesTheQueryOrWrongMode) {
  // The loop counts through the enumerators as integers, so it covers the modes only as long as
  // they are consecutive from korNORM to korCENV.
  for (int m = korNORM; m <= korCENV; ++m) {
    const auto mode = static_cast<KorMeasureModes>(m);
    for (const Reading& r : Readings()) {
      SCOPED_TRACE(std::string(r.name) + " in mode " + std::to_string(m));
      const bool allowed = std::find(r.allowed.begin(), r.allowed.end(), mode) != r.allowed.end();
      // The mode is placed in the driver's cache and marked valid. The guard then decides without
      // asking the receiver, which is why no SENSE:QAM:MEASURE:MODE? appears in the scripts below.
      InMode(mode);
      if (allowed) {
        // A bare "12.5" would not do for the ratio readings, which need a count such as (3/10)
        // after the number, so the reply is first passed through ReadingReply.
        Use(Wire().ask(r.query, ReadingReply(r.query, "12.5")));
        // These two members return whole numbers, and 12.5 rounds half to even, giving 12. The
        // names are compared as std::string because == on two const char* would compare addresses.
        EXPECT_EQ(r.read(driver), r.name == std::string("MeasureTdCrestFactorAqu") ||
                                          r.name == std::string("MeasurePacketErrPerSec")
                                      ? 12
                                      : 12.5);
      } else {
        // The empty script proves that the guard refuses before sending: any command would find no
        // entry.
        Use(FakePort::Script{});
        ExpectRaises([&] { r.read(driver); }, kWrongMode, std::string("clsKorDx.") + r.name,
                     "Wrong measurement mode selected");
        // The same forbidden mode is tried again under a stop. A member with guardOnStop is still
        // refused and sends nothing; the others skip the guard, so their query must be in the
        // script.
        Use(r.guardOnStop ? FakePort::Script{} : Wire().ask(r.query, "12.5").s);
        run.Stop();
        if (r.guardOnStop) {
          ExpectRaises([&] { r.read(driver); }, kWrongMode, std::string("clsKorDx.") + r.name,
                       "Wrong measurement mode selected");
        } else {
          // The reply 12.5 does arrive, but a stopped read gives 0, and the prefix "---" tells
          // this 0 from a measured one.
          EXPECT_EQ(r.read(driver), 0);
          EXPECT_EQ(driver.Prefix().ToString(), "---");
        }
        // The stop has to be withdrawn before the next row, or an allowed reading there would
        // return 0 in place of its value.
        run.Reset();
      }
      EXPECT_TRUE(port->done());
    }
  }
}

TEST_F(DxTest, AFailedModeReadIsTheMembersOwnFailureOnlyWhereTheGuardIsArmed) {
  // The flag says whose failure the caller sees when the mode cannot be read. With true it carries
  // the member's own source and text; with false the error of MeasureMode passes through
  // unchanged.
  const std::pair<const char*, bool> members[] = {
      {"MeasureQamPhaseJitter", true}, {"MeasureBERBeforeRS", true}, {"MeasureQamEvmPeak", false},
      {"MeasurePacketErrRatio", false}, {"MeasureTdCcdfPapr", false}};
  for (const auto& [name, own] : members) {
    SCOPED_TRACE(name);
    // A name added to members must also be a row of Readings(), since r is used straight after the
    // search.
    const Reading* r = nullptr;
    for (const Reading& x : Readings())
      if (x.name == std::string(name)) r = &x;
    // With the cached mode marked invalid the member has to ask the receiver first, and that
    // question is what fails here. Error 2009 is not signalled by the receiver, so no queue read
    // is scripted and the text ends at "failed".
    driver.mblnMeasureModeValid = false;
    Use({kErrOk, FakePort::Raise("SENSE:QAM:MEASURE:MODE?", FakePort::Error(vbObjectError + 2009, "lost"))});
    if (own)
      ExpectRaises([&] { r->read(driver); }, kQueryFailed, std::string("clsKorDx.") + name,
                   std::string("Get ") + name + " failed");
    else
      ExpectRaises([&] { r->read(driver); }, kQueryFailed, "clsKorDx.MeasureMode", "Get MeasureMode failed");
  }
}

TEST_F(DxTest, BerReplyLeavesItsPartsForTheCaller) {
  InMode(korNORM);
  Use(Wire().cmd("SENS:QAM:BER:RES").ask("READ:QAM:BERATE:BRS?", "1.2E-5 (3/10)").ask("READ:QAM:BERATE:ARS?",
                                                                                       "<1.0E-9 (10/10)"));
  driver.MeasureResetBer();
  // The reply is taken apart: 1.2E-5 becomes the value 0.000012, the count goes to the postfix,
  // and the prefix is empty as nothing stands before the number. ResponseString keeps the whole
  // reply.
  EXPECT_DOUBLE_EQ(driver.MeasureBERBeforeRS(), 0.000012);
  EXPECT_EQ(driver.Prefix().ToString(), "");
  EXPECT_EQ(driver.Postfix().ToString(), "(3/10)");
  EXPECT_EQ(driver.ResponseString().ToString(), "1.2E-5 (3/10)");
  // Here the leading "<" goes to the prefix and the value is the bare 1e-9. A caller who needs to
  // know that the number is a bound has to read the prefix before the next reading replaces it.
  EXPECT_DOUBLE_EQ(driver.MeasureBERAfterRS(), 1e-9);
  EXPECT_EQ(driver.Prefix().ToString(), "<");
  EXPECT_EQ(driver.ResponseString().ToString(), "<1.0E-9 (10/10)");
  EXPECT_TRUE(port->done());

  // The reset is a command and not a query, so its refusal gives kCommandFailed and a text without
  // "Get", followed by what the receiver's error queue says.
  Use(Wire().refused("SENS:QAM:BER:RES"));
  ExpectRaises([&] { driver.MeasureResetBer(); }, kCommandFailed, "clsKorDx.MeasureResetBer",
               "MeasureResetBer failed.  Error : " + kReceiverError);
}

// Every reading of the bit error ratio's form, the packet error ratio's among them, read by
// the one rule of that form.
TEST_F(DxTest, EveryRatioOfTheBitErrorFormIsReadWithItsCount) {
  InMode(korNORM);
  const std::pair<const char*, std::function<double(DxState&)>> rows[] = {
      {"MeasureBERBeforeRS", [](DxState& d) { return d.MeasureBERBeforeRS(); }},
      {"MeasureBERAfterRS", [](DxState& d) { return d.MeasureBERAfterRS(); }},
      {"MeasurePacketErrRatio", [](DxState& d) { return d.MeasurePacketErrRatio(); }},
  };
  // This list runs parallel to rows: query n belongs to member n, so both must be kept in the same
  // order.
  const char* queries[] = {"READ:QAM:BERATE:BRS?", "READ:QAM:BERATE:ARS?", "READ:QAM:PACK:ERROR:RATIO?"};
  for (size_t n = 0; n < std::size(rows); ++n) {
    const auto& [name, read] = rows[n];
    const std::string query = queries[n];
    // The receiver's word for no value with its count: no value came (no ratio of 0), and
    // the count stays the postfix; "---" is asked again as every reply that holds it.
    struct NoValue {
      const char* reply;
      const char* prefix;
      const char* postfix;
      // How often the query must go out. 11 is the first try and ten repeats, matching the retry
      // limit of 10 that going on-line sets; "NORF (3/10)" is accepted at once, so it counts 1.
      int sent;
    };
    for (const NoValue& c : {NoValue{"--- (0/10)", "---", "(0/10)", 11}, NoValue{"NORF (3/10)", "NORF", "(3/10)", 1},
                             NoValue{"---", "---", "", 11}}) {
      SCOPED_TRACE(std::string(name) + " " + c.reply);
      driver.ForgetUnreadReplies();
      // The rule gives the same reply however often it is asked, so the number of queries is set
      // by the driver alone and not by the length of a script.
      UseRule(Always(c.reply));
      EXPECT_EQ(read(driver), 0);
      // The returned 0 cannot be told from a real ratio of 0 by its value, so ValueCame() has to
      // say that there was none.
      EXPECT_FALSE(driver.ValueCame());
      EXPECT_EQ(driver.Prefix().ToString(), c.prefix);
      EXPECT_EQ(driver.Postfix().ToString(), c.postfix);
      EXPECT_EQ(Sent(*port, query), c.sent);
    }
    // A line of noise costs one try; the next gives the ratio with its own count.
    for (const char* noise : {"1.0E-3(10/10)#junk", "NORF", "1.0E-3", ""}) {
      SCOPED_TRACE(std::string(name) + " after " + noise);
      // A reply is noise if text follows the count, if the count is absent, or if it is empty.
      // "NORF" alone is therefore asked again, while "NORF (3/10)" above is taken as an answer.
      // Prefix and postfix must come from the second reply, with nothing left from the first.
      Use(Wire().ask(query, noise).ask(query, "<2.0E-7 (20/100)"));
      EXPECT_DOUBLE_EQ(read(driver), 2.0e-7);
      EXPECT_TRUE(driver.ValueCame());
      EXPECT_EQ(driver.Prefix().ToString(), "<");
      EXPECT_EQ(driver.Postfix().ToString(), "(20/100)");
      EXPECT_TRUE(port->done());
      // One unreadable reply costs a single pause of 1 s before the repeat.
      EXPECT_EQ(Waited(), 1);
    }
    // At every try the read fails, in the member's words over the query and what came.
    for (const char* reply : {"NORF", "1.0E-3", "1.0E-3(10/10)#junk"}) {
      SCOPED_TRACE(std::string(name) + " always " + reply);
      driver.ForgetUnreadReplies();
      // The same unreadable reply is scripted for each try, so done() below also checks that the
      // driver used up its tries before failing.
      Use(Wire().unread(query, reply));
      try {
        read(driver);
        ADD_FAILURE() << "read a ratio from " << reply;
      } catch (const VelError& e) {
        // The full text names the member, the query and the last reply, for example: Get
        // MeasureBERBeforeRS failed: The reply to READ:QAM:BERATE:BRS? could not be read: "NORF".
        EXPECT_EQ(trasso::WhatHappened(e), std::string("Get ") + name + " failed: The reply to " + query +
                                               " could not be read: \"" + reply + "\"");
      }
      EXPECT_EQ(driver.Prefix().ToString(), "---");
      EXPECT_TRUE(port->done());
    }
  }
}

TEST_F(DxTest, PacketErrorsPerSecondRoundHalfToEven) {
  InMode(korNORM);
  // Ties go to the even neighbour, so 2.5 gives 2 while 3.5 gives 4. The exponent form is accepted
  // as well: 7E2 is 700.
  const std::pair<const char*, int32_t> cases[] = {{"12", 12}, {"2.5", 2}, {"3.5", 4}, {"7E2", 700}};
  for (const auto& [reply, value] : cases) {
    Use(Wire().ask("READ:QAM:PACK:ERROR?", reply));
    EXPECT_EQ(driver.MeasurePacketErrPerSec(), value) << reply;
    EXPECT_TRUE(port->done());
  }
  // 3E10 is a well-formed number but lies above 2147483647, the largest int32_t. It is handled
  // like an unreadable reply: asked again, then reported as a failed query.
  Use(Wire().unread("READ:QAM:PACK:ERROR?", "3E10"));
  ExpectRaises([&] { driver.MeasurePacketErrPerSec(); }, kQueryFailed, "clsKorDx.MeasurePacketErrPerSec",
               "Get MeasurePacketErrPerSec failed");
  // Every measurement mode reads the bit rate.
  InMode(korCCDF);
  // The mode is now korCCDF, in which the packet error reading above would be refused with the
  // wrong-mode error, yet the bit rate is read.
  Use(Wire().ask("READ:QAM:TS:BITRATE?", "38.1"));
  EXPECT_EQ(driver.MeasureTsBitrate(), 38.1);
}

TEST_F(DxTest, AlarmStatisticsNeedFifteenFields) {
  // The fields are one duration, six pairs of duration and number, and two counts: 1 + 12 + 2 =
  // 15. The monitoring time is kept in days, so 1:30:00 is 1.5 / 24 = 0.0625.
  const std::string fifteen = "1:30:00,0:0:0,0.0,0:0:5,0.1,0:0:0,0.0,0:0:0,0.0,0:0:0,0.0,0:0:2,0.0,1520,0";
  // This reply comes in quotation marks, while the complete one further down comes without them;
  // both forms must be read.
  Use({kErrOk, {"READ:QAM:ALAR:STAT?", "\"" + fifteen + "\""}});
  auto first = driver.AlarmStatistics();
  ASSERT_TRUE(first);
  EXPECT_DOUBLE_EQ(first->MonitoringTime(), 0.0625);
  EXPECT_DOUBLE_EQ(first->CorrCntBeforeRs(), 1520);
  EXPECT_TRUE(port->done());

  // A report of fourteen fields is asked for again; at every try it fails the read.
  const std::string fourteen = fifteen.substr(0, fifteen.rfind(','));
  Use(Wire().unread("READ:QAM:ALAR:STAT?", fourteen));
  ExpectRaises([&] { driver.AlarmStatistics(); }, kQueryFailed, "clsKorDx.AlarmStatistics",
               "Get AlarmStatistics failed");
  EXPECT_TRUE(port->done());
  Use(Wire().ask("READ:QAM:ALAR:STAT?", fourteen).ask("READ:QAM:ALAR:STAT?", fifteen));
  auto second = driver.AlarmStatistics();
  ASSERT_TRUE(second);
  // Each call hands out a report of its own. A caller may keep the first one, and its values must
  // still hold after the second read.
  EXPECT_NE(first, second);
  EXPECT_DOUBLE_EQ(second->CorrCntBeforeRs(), 1520);
  EXPECT_DOUBLE_EQ(first->MonitoringTime(), 0.0625);
  EXPECT_TRUE(port->done());
}

TEST_F(DxTest, CrestAcquisitionRoundsAndOverflows) {
  InMode(korCCDF);
  const std::pair<const char*, int16_t> cases[] = {{"100", 100}, {"2.5", 2}, {"3.5", 4}};
  for (const auto& [reply, value] : cases) {
    Use(Wire().ask("READ:QAM:CRES:ACQ?", reply));
    EXPECT_EQ(driver.MeasureTdCrestFactorAqu(), value);
  }
  // The result is an int16_t, whose largest value is 32767. 40000 does not fit and must end in an
  // error, not in a wrapped negative number.
  Use(Wire().unread("READ:QAM:CRES:ACQ?", "40000"));
  ExpectRaises([&] { driver.MeasureTdCrestFactorAqu(); }, kQueryFailed, "clsKorDx.MeasureTdCrestFactorAqu",
               "Get MeasureTdCrestFactorAqu failed");
  // korCCDF is among the modes allowed for this member, so the query is sent and it is the
  // receiver that refuses it. The failure therefore carries the error queue's text.
  Use(Wire().refused("READ:QAM:CCDF:PAPR:DELT?"));
  ExpectRaises([&] { driver.MeasureTdCcdfPaprDelta(); }, kQueryFailed, "clsKorDx.MeasureTdCcdfPaprDelta",
               "Get MeasureTdCcdfPaprDelta failed.  Error : " + kReceiverError);
}

TEST_F(DxTest, MeasurementSettingsCheckTheModeBeforeTheValue) {
  // One setting made in a given mode. The last three fields have defaults because they matter only
  // for refused rows; accepted rows end at the command.
  struct Case {
    const char* what;
    KorMeasureModes mode;
    std::function<void(DxState&)> let;
    const char* command;  // nullptr: refused
    int32_t error = 0;
    const char* source = "";
    const char* text = "";
  };
  // Pairs of rows give the same bad value in two modes. Range 4 is out of range in korEPAT but a
  // wrong mode in korNORM, which shows that the mode is checked first. The interval is sent as its
  // enumerator's number, 5 for kor10min, with two spaces before it. It may run from 1 to 21, so
  // kor20sec, which is 0, is refused although it has a name.
  const Case cases[] = {
      {"range in EPAT", korEPAT, [](DxState& d) { d.setMeasureTdEchoPatRange(korRG2); }, "SENS:QAM:EPAT:RANG RG2"},
      {"range 4 in EPAT", korEPAT, [](DxState& d) { d.setMeasureTdEchoPatRange(static_cast<KorEchoPatternRanges>(4)); },
       nullptr, kInvalid, "MeasureTdEchoPatRange", "MeasureTdEchoPatRange value out of range"},
      {"range 4 in NORM", korNORM, [](DxState& d) { d.setMeasureTdEchoPatRange(static_cast<KorEchoPatternRanges>(4)); },
       nullptr, kWrongMode, "MeasureTdEchoPatRange", "Wrong measurement mode selected"},
      {"numeric values", korEPAT, [](DxState& d) { d.setMeasureTdEchoPatNumValues(korOn); }, "SENS:QAM:EPAT:NUMV ON"},
      {"scale", korEPAT, [](DxState& d) { d.setMeasureTdEchoPatScale(korMiles); }, "SENS:QAM:EPAT:SCAL EP3"},
      {"interval 10 min", korNORM, [](DxState& d) { d.setMeasureTdEmInterval(kor10min); }, "SENS:QAM:EYEM:INT  5"},
      {"interval 21", korNORM, [](DxState& d) { d.setMeasureTdEmInterval(kor1000days); }, "SENS:QAM:EYEM:INT  21"},
      {"interval 0", korNORM, [](DxState& d) { d.setMeasureTdEmInterval(kor20sec); }, nullptr, kInvalid,
       "MeasureTdEmInterval", "Invalid property value (MeasureTdEmInterval = 0)"},
      {"interval 22", korNORM, [](DxState& d) { d.setMeasureTdEmInterval(static_cast<KorEmIntervals>(22)); }, nullptr,
       kInvalid, "MeasureTdEmInterval", "Invalid property value (MeasureTdEmInterval = 22)"},
      {"jitter application", korNORM, [](DxState& d) { d.setMeasureFdJitterApplication(korFdJitterNoise); },
       "SENS:QAM:JITT:APPL 1"},
      {"jitter application 2", korNORM,
       [](DxState& d) { d.setMeasureFdJitterApplication(static_cast<KorFdJitterApplications>(2)); }, nullptr, kInvalid,
       "MeasureFdJitterApplication", "MeasureFdJitterApplication value out of range"},
      {"response detector", korAPH, [](DxState& d) { d.setMeasureFdDetector(korFdPEAK); }, "SENS:QAM:RESP:DET PEAK"},
      {"response detector 2 in APH", korAPH, [](DxState& d) { d.setMeasureFdDetector(static_cast<KorFdDetectors>(2)); },
       nullptr, kInvalid, "MeasureFdDetector", "MeasureFdDetector value out of range"},
      {"response detector 2 in NORM", korNORM, [](DxState& d) { d.setMeasureFdDetector(static_cast<KorFdDetectors>(2)); },
       nullptr, kWrongMode, "MeasureFdDetector", "Wrong measurement mode selected"},
      {"spectrum detector", korSP_2, [](DxState& d) { d.setMeasureFdSpectrumDetector(korMAX); }, "SENS:QAM:SPEC:DET MAX"},
      {"spectrum detector 3", korSP_2,
       [](DxState& d) { d.setMeasureFdSpectrumDetector(static_cast<KorFdSpectrumDetectors>(3)); }, nullptr, kInvalid,
       "MeasureFdSpectrumDetector", "MeasureFdSpectrumDetector value out of range"},
      {"spectrum detector in AJIT", korAJIT, [](DxState& d) { d.setMeasureFdSpectrumDetector(korMIN); }, nullptr,
       kWrongMode, "MeasureFdSpectrumDetector", "Wrong measurement mode selected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InMode(c.mode);
    if (c.command) {
      Use(Wire().cmd(c.command));
      c.let(driver);
    } else {
      // A refused setting must not reach the receiver, so the script is empty for both kinds of
      // refusal.
      Use(FakePort::Script{});
      ExpectRaises([&] { c.let(driver); }, c.error, std::string("clsKorDx.") + c.source, c.text);
    }
    EXPECT_TRUE(port->done());
  }
}

TEST_F(DxTest, MeasurementSettingReadsMapTheirWords) {
  // The getters return enumerators, whole numbers and frequencies; all are widened to double so
  // that one comparison serves the table.
  struct Case {
    KorMeasureModes mode;
    const char* query;
    const char* reply;
    std::function<double(DxState&)> get;
    double value;
  };
  // Reading is more lenient than setting: an interval of 30 is passed on as it came, though the
  // setter stops at 21. A switch may answer with a digit, as "1" for korOn, or with a word, as
  // "OFF". The start frequency is scaled by a million, so -4.00 becomes -4000000.
  const Case cases[] = {
      {korEPAT, "SENS:QAM:EPAT:NUMV?", "1", [](DxState& d) { return d.MeasureTdEchoPatNumValues(); }, korOn},
      {korEPAT, "SENS:QAM:EPAT:NUMV?", "OFF", [](DxState& d) { return d.MeasureTdEchoPatNumValues(); }, korOff},
      {korEPAT, "SENS:QAM:EPAT:RANG?", "RG3", [](DxState& d) { return d.MeasureTdEchoPatRange(); }, korRG3},
      {korEPAT, "SENS:QAM:EPAT:SCAL?", "EP2", [](DxState& d) { return d.MeasureTdEchoPatScale(); }, korKilometres},
      {korNORM, "SENS:QAM:EYEM:INT?", "12", [](DxState& d) { return d.MeasureTdEmInterval(); }, kor1days},
      {korNORM, "SENS:QAM:EYEM:INT?", "30", [](DxState& d) { return d.MeasureTdEmInterval(); }, 30},
      {korNORM, "SENS:QAM:JITT:APPL?", "1", [](DxState& d) { return d.MeasureFdJitterApplication(); }, 1},
      {korAPH, "SENS:QAM:RESP:DET?", "PEAK", [](DxState& d) { return d.MeasureFdDetector(); }, korFdPEAK},
      {korAGD, "SENS:QAM:RESP:DET?", "RMS", [](DxState& d) { return d.MeasureFdDetector(); }, korFdRMS},
      {korSP_1, "SENS:QAM:SPEC:DET?", "RMS", [](DxState& d) { return d.MeasureFdSpectrumDetector(); }, korRMS},
      {korSP_3, "SENS:QAM:SPEC:FREQ:STAR?", "-4.00", [](DxState& d) { return d.MeasureFdSpectrumStartFreq(); }, -4000000},
      {korSP_3, "READ:QAM:SPECTRUM:SHO:LOW?", "-52.3", [](DxState& d) { return d.MeasureFdSpectrumShoulderLower(); },
       -52.3},
      {korPJIT, "READ:QAM:SPEC:AVG:COUN?", "50", [](DxState& d) { return d.MeasureFdSpectrumAverage(); }, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.query) + " " + c.reply);
    InMode(c.mode);
    Use(Wire().ask(c.query, c.reply));
    EXPECT_DOUBLE_EQ(c.get(driver), c.value);
    EXPECT_TRUE(port->done());
  }
  // The application needs a number, also when a stop left no reply.
  Use(Wire().unread("SENS:QAM:JITT:APPL?", "CW"));
  ExpectRaises([&] { driver.MeasureFdJitterApplication(); }, kQueryFailed, "clsKorDx.MeasureFdJitterApplication",
               "Get MeasureFdJitterApplication failed");
  InMode(korSP_1);
  Use(Wire().ask("SENS:QAM:SPEC:FREQ:STOP?", "4.00"));
  // The query is still sent under the stop, but its 4.00 is not scaled to 4000000; the getter
  // returns 0.
  run.Stop();
  EXPECT_EQ(driver.MeasureFdSpectrumStopFreq(), 0);
  run.Reset();
}

}  // namespace
}  // namespace vel::test
