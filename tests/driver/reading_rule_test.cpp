// Every kind of reading of clsKorDx against the scripted port, under the one rule of every
// query: a line the driver cannot read (garbage, an empty line) is asked for again a second
// later, and the next reply gives the right value; a line unreadable at every try is no
// value, and the failure names the query and what came.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/runtime/Clock.h"
#include "platform/trasso/Trasso.h"
#include "tests/driver/dx_fixture.h"

namespace vel::test {
namespace {

using namespace vel::driver::dx;

constexpr const char* kGarbage = "#?x!~";
const std::string kReport = "1:30:00,0:0:0,0.0,0:0:5,0.1,0:0:0,0.0,0:0:0,0.0,0:0:0,0.0,0:0:2,0.0,1520,0";
const std::string kEchoes = "\"-12.5,1.2,-18.0,2.4,-22.3,3.1,-25.0,4.8,-28.1,6.0,-30.2,7.5,-33.0,9.1,,,,,,\"";

struct Reading {
  const char* kind;
  KorMeasureModes mode;
  Wire before;  // the exchanges that come before the reading's query
  const char* query;
  std::string reply;
  std::function<double(DxState&)> read;
  double value;
  bool number;  // a failed reading leaves the prefix at "---": no value
};

const std::vector<Reading>& Readings() {
  static const std::vector<Reading> r = {
      {"number", korNORM, {}, "READ:RF:LEVEL?", "2.4 (dBmV)", [](DxState& d) { return d.MeasureRfLevel(); }, 2.4,
       true},
      {"number in 16 bits", korPAR, {}, "READ:QAM:JITTER?", "0.35", [](DxState& d) { return d.MeasureQamPhaseJitter(); },
       0.35, true},
      {"whole number", korNORM, {}, "READ:QAM:PACK:ERROR?", "3",
       [](DxState& d) { return d.MeasurePacketErrPerSec(); }, 3, true},
      {"strict number", korNORM, {}, "SENS:QAM:JITT:APPL?", "1",
       [](DxState& d) { return d.MeasureFdJitterApplication(); }, 1, true},
      {"word", korNORM, {}, "SENSE:QAM:EQU?", "FRE", [](DxState& d) { return d.SpecFuncEqualizer(); },
       korEqualizerFreeze, false},
      {"unknown-member word", korNORM, {}, "READ:SIGNAL:RF?", "OK", [](DxState& d) { return d.StateSignal(); }, 1, false},
      {"truth value", korNORM, {}, "READ:QAM:DEM:LOCK?", "0",
       [](DxState& d) { return d.MeasureCarrierLoopOutOfLock(); }, 1, false},
      {"table", korEPAT, Wire().ask("SENSE:QAM:EQU?", "ON"), "READ:QAM:EPATTERN:PEAK?", kEchoes,
       [](DxState& d) { return d.EchoPatternDelay(7); }, 9.1, false},
      {"alarm statistics", korNORM, {}, "READ:QAM:ALAR:STAT?", kReport,
       [](DxState& d) { return d.AlarmStatistics()->CorrCntBeforeRs(); }, 1520, false},
      {"averaging count", korSP_1, Wire().ask("SENS:QAM:SPEC:AVG?", "ON"), "SENS:QAM:SPEC:AVG:COUN?", "50",
       [](DxState& d) { return d.MeasureFdSpectrumAverageCount(); }, 50, true},
      {"response pair", korAPH, {}, "READ:QAM:AMPL_PHAS_GD:VALUE?", "-0.4,2.1",
       [](DxState& d) { return d.MeasureFdPhaseResponse(); }, 2.1, false},
      {"reference lock", korNORM, {}, "SENS:REF:UNL?", "0", [](DxState& d) { return d.ReferenceLocked(); }, 1, false},
      {"clock", korNORM, {}, "SYST:TIME?", "14,30,5", [](DxState& d) { return d.SetupTime(); },
       TimeSerial(14, 30, 5), false},
  };
  return r;
}

TEST_F(DxTest, EveryKindOfReadingAsksAgainForALineItCannotRead) {
  for (const Reading& r : Readings()) {
    for (const char* noise : {kGarbage, ""}) {
      SCOPED_TRACE(std::string(r.kind) + " after \"" + noise + "\"");
      Wire w = r.before;
      Use(w.ask(r.query, noise).ask(r.query, r.reply));
      InMode(r.mode);
      driver.mblnEchoPatternValid = false;  // fetched anew
      EXPECT_DOUBLE_EQ(r.read(driver), r.value);
      EXPECT_TRUE(port->done());
      EXPECT_EQ(Waited(), 1);
    }
  }
}

TEST_F(DxTest, AReadingUnreadableAtEveryTryIsNoValueAndNamesTheQuery) {
  for (const Reading& r : Readings()) {
    SCOPED_TRACE(r.kind);
    Wire w = r.before;
    Use(w.unread(r.query, kGarbage));
    InMode(r.mode);
    try {
      r.read(driver);
      ADD_FAILURE() << "read a value from " << kGarbage;
    } catch (const VelError& e) {
      EXPECT_NE(trasso::WhatHappened(e).find(std::string("The reply to ") + r.query + " could not be read: \"" +
                                             kGarbage + "\""),
                std::string::npos)
          << trasso::WhatHappened(e);
      EXPECT_FALSE(trasso::IsCommunicationFault(e));
    }
    if (r.number) {
      EXPECT_EQ(driver.Prefix().ToString(), "---");
    }
    EXPECT_TRUE(port->done());
    EXPECT_EQ(Waited(), 10);
  }
}

}  // namespace
}  // namespace vel::test
