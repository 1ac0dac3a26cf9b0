// IMeasure.Measure of the Bx setup against the simulator's Bx receiver on the virtual
// clock: the call-backs of one channel, a stop pending at entry and a driver error, the
// transmission parameters, and the groups: responses and crest factors in their modes,
// the impulse response, the OFDM quality's carrier windows, the BER loop, the alarm
// percentages and the spectrum shoulders with their filter; a full pass over TCP/IP.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "process/Bx/clsSetup.h"
#include "sim/Receiver.h"
#include "tests/process/FamilyMeasureFixture.h"
#include "tests/process/NoValuePolls.h"
#include "tests/process/SimOverTcp.h"

namespace vel::test {
namespace {

using namespace process::bx;
using Commands = std::vector<std::string>;

class BxMeasureSetup : public clsSetup {
 public:
  using clsSetup::mdblLastFrequency;
};

class BxMeasure : public FamilyMeasureFixture<BxMeasureSetup, MP_STATUS, MP_RFLEV, MP_LAST> {
 protected:
  BxMeasure() {
    setup.setMode(vmDVBT);
    setup.setFrequency(1, 474);
    setup.setPriority(1, 1);
  }

  // A DVB-T receiver on-line with the 7 and 8 MHz SAW filters, or those given.
  void Connect() {
    sim::FamilyProfile p = sim::FamilyProfile::ForFamily("Bx");
    p.mode = "DVBT";
    if (!sawFilters.empty()) p.sawFilters = sawFilters;
    ConnectTo(std::move(p));
  }
  // The commands of `sent` that begin with `head`.
  static size_t Count(const Commands& sent, const std::string& head) {
    return static_cast<size_t>(
        std::count_if(sent.begin(), sent.end(), [&](const std::string& c) { return c.rfind(head, 0) == 0; }));
  }
  std::vector<int> sawFilters;

  static constexpr std::initializer_list<int16_t> kLevelAndTps = {
      MP_RFLEV, MP_REF, MP_SYNC, MP_DATA, MP_FREQOFF, MP_BRO, MP_TPS_FFT, MP_TPS_GI, MP_TPS_QAM, MP_TPS_ALPHA,
      MP_TPS_CR, MP_TSBR};
  static std::vector<int16_t> AllTypes() {
    std::vector<int16_t> all;
    for (int16_t t = MP_RFLEV; t <= MP_LAST; ++t) all.push_back(t);
    return all;
  }
  void SelectAll() {
    for (int16_t t : AllTypes()) setup.setParameter(MP_MEASURE, t, true);
  }
};

TEST_F(BxMeasure, OneChannelIsTunedAwaitedAndMeasuredWithItsCallBacks) {
  Connect();
  Select(kLevelAndTps);
  setup.ResetMeasurement();

  ASSERT_TRUE(setup.Measure(1, true));
  const Commands sent = Sent();
  EXPECT_EQ(Count(sent, "SENS:FREQ:CENT "), 1u);
  EXPECT_EQ(Count(sent, "READ:DVBT:FREQ:OFFSET?"), 10u);
  EXPECT_EQ(parent->calls.front(), "status Synchronising at 474 MHz");
  EXPECT_EQ(parent->calls[1], "notify 474000000 1");
  EXPECT_EQ(parent->calls[2], "bar max 60");
  EXPECT_EQ(parent->calls.back(), "status Measuring at 474 MHz");
  EXPECT_EQ(parent->shown, (Commands{"Synchronising", "Measuring"}));
  ASSERT_EQ(parent->bars.size(), 60u);  // 0, then 59 advances, the shoulders' head counting 2
  for (size_t i = 1; i < parent->bars.size(); ++i) EXPECT_GT(parent->bars[i], parent->bars[i - 1]);
  EXPECT_EQ(parent->bars.back(), 60);

  EXPECT_EQ(setup.Result(rfValue, MP_STATUS, 1), "Done");
  EXPECT_FALSE(setup.Result(rfValue, MP_TIMESTAMP, 1).empty());
  EXPECT_TRUE(setup.Measured(1));
  EXPECT_EQ(setup.mdblLastFrequency, 474);
  for (int16_t t : {MP_REF, MP_SYNC, MP_DATA}) EXPECT_EQ(Cell(t), "OK|") << t;
  EXPECT_EQ(setup.Result(rfPrefix, MP_RFLEV, 1), "");
  EXPECT_FALSE(setup.Result(rfValue, MP_RFLEV, 1).empty());
  EXPECT_EQ(Cell(MP_TPS_FFT), "|8K");
  EXPECT_EQ(Cell(MP_TPS_ALPHA), "|non-hierarchical");
  for (int16_t t : {MP_FREQOFF, MP_BRO, MP_TPS_GI, MP_TPS_QAM, MP_TPS_CR, MP_TSBR}) {
    EXPECT_EQ(setup.Result(rfPrefix, t, 1), "") << t;
    EXPECT_FALSE(setup.Result(rfValue, t, 1).empty()) << t;
  }

  // The same frequency again: no tuning, no BER reset.
  mark = port->calls().size();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Count(Sent(), "SENS:FREQ:CENT "), 0u);
  EXPECT_EQ(Count(Sent(), "SENS:DVBT:BER:RES"), 0u);
}

TEST_F(BxMeasure, AStopPendingAtEntryMarksEveryCellWithoutReceiverTraffic) {
  Connect();
  SelectAll();
  setup.ResetMeasurement();
  run.Stop();

  EXPECT_TRUE(setup.Measure(1, true));
  run.Reset();
  EXPECT_TRUE(Sent().empty()) << Sent().front();
  EXPECT_EQ(parent->calls[1], "notify 474000000 1");
  EXPECT_EQ(setup.Result(rfValue, MP_STATUS, 1), "Done");
  EXPECT_FALSE(setup.Result(rfValue, MP_TIMESTAMP, 1).empty());
  EXPECT_TRUE(setup.Measured(1));
  for (int16_t t : AllTypes()) {
    if (t == MP_REF || t == MP_SYNC || t == MP_DATA) {
      EXPECT_EQ(Cell(t), "UNSYNC|") << t;
    } else {
      EXPECT_EQ(Cell(t), "---|") << t;
    }
  }
  EXPECT_EQ(parent->bars.back(), 51);  // the synchronising phase's advances are skipped
}

TEST_F(BxMeasure, ADriverErrorEndsTheCallFalseWithControlError) {
  Connect();
  Select(kLevelAndTps);
  setup.ResetMeasurement();
  port->FailOn("READ:DVBT:BITRATE:OFFSET?", FakePort::TimedOut());

  EXPECT_FALSE(setup.Measure(1, true));
  EXPECT_EQ(setup.Result(rfValue, MP_STATUS, 1), "Control Error");
  EXPECT_TRUE(setup.Measured(1));
  EXPECT_EQ(Cell(MP_BRO), "---|");
  for (int16_t t : {MP_TPS_FFT, MP_TPS_GI, MP_TSBR}) EXPECT_EQ(Cell(t), "---|") << t;
  // The cells before the failure keep their readings.
  EXPECT_EQ(Cell(MP_SYNC), "OK|");
  EXPECT_FALSE(setup.Result(rfValue, MP_FREQOFF, 1).empty());
}

// A pass begins as the link opens (setOnline True), also where the snapshot before ended on
// the channel the new one begins with: a query the new snapshot's check could not read at any
// try is asked once on its first channel.
TEST_F(BxMeasure, APassBeginsAsTheLinkOpens) {
  Connect();
  Select({MP_TPS_QAM});
  setup.ResetMeasurement();
  ASSERT_TRUE(setup.Measure(1, true));  // the snapshot before
  Connect();                            // the link opened anew
  script.Answer("READ:DVBT:TPS:ORDER?", std::deque<std::string>(12, "32"));
  Mark();
  try {
    setup.Kor().MeasureOrderOfQamTps();  // unreadable at every try, as in the check
  } catch (const std::exception&) {
  }
  EXPECT_EQ(Count(Sent(), "READ:DVBT:TPS:ORDER?"), 11u);
  Mark();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Count(Sent(), "READ:DVBT:TPS:ORDER?"), 1u) << "asked once on the pass's first channel";
}

TEST_F(BxMeasure, TheCellsShowTheReceiversWordsAndTexts) {
  Connect();
  Select({MP_RFLEV, MP_TPS_GI, MP_TPS_QAM});
  setup.ResetMeasurement();
  script.Answer("READ:DVBT:TPS:GUARD:INTERVAL?", {"1/8"});
  // An order that is none of the receiver's words is asked for again (once a second, ten
  // times); at every try it is the unknown order, its cell "---", the channel goes on, and
  // the plug-in hands on what came.
  script.Answer("READ:DVBT:TPS:ORDER?", std::deque<std::string>(11, "32"));
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_TPS_GI), "|'1/8'");
  EXPECT_EQ(Cell(MP_TPS_QAM), "---|");
  EXPECT_EQ(setup.Result(rfValue, MP_STATUS, 1), "Done");
  EXPECT_EQ(Count(Sent(), "READ:DVBT:TPS:ORDER?"), 11u);
  EXPECT_FALSE(static_cast<IFailureCause&>(setup).LastFailure());
  const std::vector<std::exception_ptr> past = static_cast<IFailureCause&>(setup).TakeReadPast();
  ASSERT_EQ(past.size(), 1u);
  try {
    std::rethrow_exception(past[0]);
  } catch (const std::exception& e) {
    EXPECT_EQ(trasso::WhatHappened(e), "Get MeasureOrderOfQamTps gave its unknown value: The reply to "
                                       "READ:DVBT:TPS:ORDER? could not be read: \"32\"");
  }
  EXPECT_TRUE(static_cast<IFailureCause&>(setup).TakeReadPast().empty());

  // No signal: the level is not read, the receiver's word for the signal stands alone.
  script.Answer("READ:SIGN:RF?", std::deque<std::string>(60, "NORF"));
  mark = port->calls().size();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Count(Sent(), "READ:RF:LEVEL?"), 0u);
  EXPECT_EQ(Cell(MP_RFLEV), "NORF|");
  EXPECT_EQ(Cell(MP_TPS_GI), "---|");
  EXPECT_EQ(setup.Result(rfValue, MP_STATUS, 1), "Done");
}

TEST_F(BxMeasure, AFailedTuningLeavesTheFrequencyUntuned) {
  Connect();
  Select({MP_RFLEV});
  setup.ResetMeasurement();
  port->FailOn("SENS:FREQ:CENT  474000000", FakePort::TimedOut());
  EXPECT_FALSE(setup.Measure(1, true));
  EXPECT_EQ(setup.Result(rfValue, MP_STATUS, 1), "Control Error");
  EXPECT_EQ(Cell(MP_RFLEV), "---|");
  EXPECT_NE(setup.mdblLastFrequency, 474);
}

// ---- the groups ----

TEST_F(BxMeasure, EveryTypeSelectedSwitchesTheModesInTheGroupsOrder) {
  Connect();
  SelectAll();
  setup.ResetMeasurement();
  Mark();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Only(Sent(), {"SENS:DVBT:MEAS "}),
            (Commands{"SENS:DVBT:MEAS APH", "SENS:DVBT:MEAS AGD", "SENS:DVBT:MEAS CCDF", "SENS:DVBT:MEAS IR_1",
                      "SENS:DVBT:MEAS PAR", "SENS:DVBT:MEAS NORM", "SENS:DVBT:MEAS SP_3"}));
  EXPECT_EQ(Value(MP_STATUS), "Done");
  EXPECT_EQ(parent->bars.back(), 60);
}

TEST_F(BxMeasure, TheAmplitudeAloneIsReadAgainInTheGroupDelayMode) {
  Connect();
  Select({MP_AR});
  setup.ResetMeasurement();
  Mark();
  Answer("READ:DVBT:AMPL_PHAS_GD:VALUE?", {"0.5,1.0", "0.7,0.02"});
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Only(Sent(), {"SENS:DVBT:MEAS ", "READ:DVBT:AMPL"}),
            (Commands{"SENS:DVBT:MEAS APH", "READ:DVBT:AMPL_PHAS_GD:VALUE?", "SENS:DVBT:MEAS AGD",
                      "READ:DVBT:AMPL_PHAS_GD:VALUE?"}));
  // Each preparation and each emptying shows the cell as it stood.
  EXPECT_EQ(GridOf(parent->grid, MP_AR), (Commands{"||", "||", "|0.5|", "|0.5|", "|0.5|", "|0.7|"}));
  EXPECT_EQ(Cell(MP_AR), "|0.7");

  // Phase and group delay: one read each in its own mode; without the carrier none.
  Select({MP_PR, MP_GD});
  Mark();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_PR), "|1.75");
  EXPECT_EQ(Cell(MP_GD), "|0.031");
  Answer("READ:DVBT:OFDM:UNLOCKED?", std::deque<std::string>(100, "1"));
  Mark();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_TRUE(Only(Sent(), {"SENS:DVBT:MEAS A", "READ:DVBT:AMPL"}).empty());
  EXPECT_EQ(Cell(MP_PR), "---|");
  EXPECT_EQ(Cell(MP_GD), "---|");
}

TEST_F(BxMeasure, TheCrestFactorsWaitForTheAcquisitionAndAFailedPollEndsIt) {
  Connect();
  Select({MP_CFMAR, MP_CFMAX, MP_CFCUR});
  setup.ResetMeasurement();
  Mark();
  // The receiver's acquisition rises by 25 a look; a marker before a reading.
  Answer("READ:DVBT:CREST:MAX?", {"<9.8"});
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Only(Sent(), {"SENS:DVBT:MEAS ", "READ:DVBT:CRES"}),
            (Commands{"SENS:DVBT:MEAS CCDF", "READ:DVBT:CRES:ACQ?", "READ:DVBT:CRES:ACQ?", "READ:DVBT:CRES:ACQ?",
                      "READ:DVBT:CRES:ACQ?", "READ:DVBT:CREST:MARGIN?", "READ:DVBT:CREST:MAX?",
                      "READ:DVBT:CREST:CURRENT?"}));
  EXPECT_EQ(Cell(MP_CFMAR), "|2.4");
  EXPECT_EQ(Cell(MP_CFMAX), "<|9.8");
  EXPECT_EQ(Cell(MP_CFCUR), "|9.7");

  // Never 100: the readings are not made after 120 s.
  Answer("READ:DVBT:CRES:ACQ?", std::deque<std::string>(300, "99"));
  Mark();
  clock->ResetWaited();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_GE(clock->Waited(), 120);
  EXPECT_EQ(Count(Sent(), "READ:DVBT:CREST:"), 0u);
  for (int16_t t : {MP_CFMAR, MP_CFMAX, MP_CFCUR}) EXPECT_EQ(Cell(t), "---|") << t;

  // A failed poll ends the polls at once: one poll, which the driver repeated ten times.
  Answer("READ:DVBT:CRES:ACQ?", {});
  port->FailOn("READ:DVBT:CRES:ACQ?", FakePort::TimedOut());
  Mark();
  EXPECT_FALSE(setup.Measure(1, true));
  EXPECT_EQ(Count(Sent(), "READ:DVBT:CRES:ACQ?"), 11u);
  EXPECT_EQ(Cell(MP_CFMAR), "---|");
  EXPECT_EQ(Value(MP_STATUS), "Control Error");
}

TEST_F(BxMeasure, OneImpulseCellSelectedEmptiesAndShowsAllTenAndFillsItsOwn) {
  Connect();
  Select({MP_IRD3});
  setup.ResetMeasurement();
  Mark();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Only(Sent(), {"SENS:DVBT:MEAS ", "READ:DVBT:IRESPONSE"}),
            (Commands{"SENS:DVBT:MEAS IR_1", "READ:DVBT:IRESPONSE:PEAK?"}));
  for (int16_t t = MP_IRA1; t <= MP_IRD5; ++t) {
    EXPECT_EQ(Cell(t), t == MP_IRD3 ? "|3.5" : "|") << t;
    // The head shows the selected cell first; then every cell is emptied and shown.
    EXPECT_EQ(GridOf(parent->grid, t).size(), t == MP_IRD3 ? 3u : 2u) << t;
  }

  // An echo the receiver does not report; then no carrier: markers in the measured cells only.
  Select({MP_IRA1, MP_IRA4, MP_IRD4});
  std::string reply = "-1.0,0.5";
  for (int echo = 2; echo <= 25; ++echo) reply += echo == 4 ? ",---," : ",-" + std::to_string(echo) + ".0,1.0";
  Answer("READ:DVBT:IRESPONSE:PEAK?", {reply});
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_IRA1), "|-1");
  EXPECT_EQ(Cell(MP_IRA4), "---|");
  EXPECT_EQ(Cell(MP_IRD4), "---|");
  Answer("READ:DVBT:OFDM:UNLOCKED?", {"0", "1"});
  Mark();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Count(Sent(), "READ:DVBT:IRESPONSE:PEAK?"), 0u);
  EXPECT_EQ(Cell(MP_IRA1), "---|");
  EXPECT_EQ(GridOf(parent->grid, MP_IRD1), Commands{"||"});  // not measured: only emptied
}

class BxOfdm : public BxMeasure {
 protected:
  // The window commands with the virtual time since the first one.
  struct Stamped {
    std::string command;
    double at;
  };
  void Start(const char* fft) {
    Connect();
    Answer("READ:DVBT:TPS:FFT:MODE?", std::deque<std::string>(10, fft));
    for (const char* w : {"852, 852", "0, 1704", "3408, 3408", "0, 6816"}) {
      std::string label = w;
      label.erase(label.find(' '), 1);
      When(std::string("SENSE:DVBT:CARRIER:START_STOP  ") + w,
           [this, label] { windows.push_back({label, GetClock().Monotonic()}); });
    }
    When("READ:DVBT:AVERAGE:PROGRESS?", [&] { averages.push_back(GetClock().Monotonic()); });
    setup.ResetMeasurement();
    Mark();
  }
  Commands Windows() const {
    Commands out;
    for (const auto& w : windows) out.push_back(w.command);
    return out;
  }
  std::vector<Stamped> windows;
  std::vector<double> averages;
};

TEST_F(BxOfdm, In2kTheCentreCarrierWindowThenTheWholeRange) {
  Start("2K");
  Select({MP_IQIMBAL, MP_IQPHASE, MP_CS, MP_CSP, MP_PHASJIT, MP_SNR, MP_MER, MP_MERPCT});
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Windows(), (Commands{"852,852", "0,1704"}));
  EXPECT_EQ(Cell(MP_IQIMBAL), "|0.25");
  EXPECT_EQ(Cell(MP_IQPHASE), "|0.12");
  EXPECT_EQ(Cell(MP_CS), "|45.2");
  EXPECT_EQ(Cell(MP_MER), "|33.1");
  EXPECT_EQ(Cell(MP_MERPCT), "|2.2");
  // Each averaging poll waits its second first (the recheck between costs three queries).
  ASSERT_FALSE(averages.empty());
  EXPECT_GE(averages.front() - windows.front().at, 1.5);
  EXPECT_LT(averages.front() - windows.front().at, 2.5);
}

TEST_F(BxOfdm, In8kTheCentreWaitsFortySecondsAndTheIqValuesAreNotRead) {
  Start("8K");
  Select({MP_IQIMBAL, MP_CS, MP_SNR});
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Windows(), (Commands{"3408,3408", "0,6816"}));
  ASSERT_FALSE(averages.empty());
  EXPECT_GE(averages.front() - windows.front().at, 41.0);
  EXPECT_EQ(Count(Sent(), "READ:DVBT:IQ:"), 0u);
  EXPECT_EQ(Cell(MP_IQIMBAL), "---|");
  EXPECT_EQ(Cell(MP_CS), "|45.2");
  EXPECT_EQ(Cell(MP_SNR), "|33.4");

  // The I/Q values alone in 8K set no window; MER alone waits only on the whole range.
  Select({MP_IQIMBAL, MP_IQPHASE, MP_MER});
  windows.clear();
  Mark();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_TRUE(windows.empty());
  EXPECT_EQ(Cell(MP_IQPHASE), "---|");
  EXPECT_EQ(Cell(MP_MER), "|33.1");
}

TEST_F(BxOfdm, AnAveragingThatRunsOutLeavesItsWindowsCellsWithoutValue) {
  Start("2K");
  Select({MP_CS, MP_SNR});
  // The centre never completes within 60 s; the whole range at once.
  std::deque<std::string> replies(80, "50");
  replies.push_back("100");
  Answer("READ:DVBT:AVERAGE:PROGRESS?", replies);
  clock->ResetWaited();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_GE(clock->Waited(), 55);
  EXPECT_EQ(Count(Sent(), "READ:DVBT:CARRIER:SUPPRESSION?"), 0u);
  EXPECT_EQ(Cell(MP_CS), "---|");
  EXPECT_EQ(Windows(), (Commands{"852,852", "0,1704"}));
  EXPECT_EQ(Value(MP_STATUS), "Done");
}

TEST_F(BxOfdm, APollThatIsTheReceiversWordForNoValueEndsTheWaitAndIsSaid) {
  // The crest-factor acquisition and both OFDM averaging waits (the centre carrier's and
  // the whole range's, in 2K), each alone.
  const PolledCount polls[] = {
      {"MeasureTdCrestFactorAqu", "READ:DVBT:CRES:ACQ?", "READ:DVBT:CREST:MARGIN?", MP_CFMAR},
      {"MeasureOfdmAverage", "READ:DVBT:AVERAGE:PROGRESS?", "READ:DVBT:CARRIER:SUPPRESSION?", MP_CS},
      {"MeasureOfdmAverage", "READ:DVBT:AVERAGE:PROGRESS?", "READ:DVBT:SIGNAL:NOISE?", MP_SNR},
  };
  for (const PolledCount& p : polls) {
    ExpectEveryNoValueEndsThePoll(script, setup, p, MP_STATUS, [&] {
      Start("2K");
      Select({p.type});
    });
  }
}

TEST_F(BxMeasure, TheBerLoopShowsEachReadingUntilTheSampleCount) {
  Connect();
  setup.setBerSamples(100);
  Select({MP_BVI, MP_BRS});
  setup.ResetMeasurement();
  Mark();
  Answer("READ:DVBT:BER:BVIT?", {"\"3.0E-4 (10/100)\"", "3.1E-4 (50/100)", "3.2E-4 (100/100)"});
  Answer("READ:DVBT:BER:BRS?", {"1.0E-7 (0K05/0K1)", "1.1E-7 (0K1/0K1)"});
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Count(Sent(), "READ:DVBT:BER:BVIT?"), 3u);
  EXPECT_EQ(Count(Sent(), "READ:DVBT:BER:BRS?"), 2u);  // 100 of 100 (0K1) ends the loop
  EXPECT_EQ(GridOf(parent->grid, MP_BVI), (Commands{"||", "||", "|3.0E-4|(10/100)", "|3.1E-4|(50/100)",
                                                    "|3.1E-4|(50/100)", "|3.2E-4|(100/100)"}));
  EXPECT_EQ(Cell(MP_BRS), "|1.1E-7");
  EXPECT_EQ(setup.Result(rfPostfix, MP_BRS, 1), "(0K1/0K1)");
  EXPECT_EQ(Only(Sent(), {"SENS:DVBT:MEAS "}), Commands{});  // already in korNORM
}

TEST_F(BxMeasure, ABerCellShowsTheReceiversShortQualifierOnce) {
  Connect();
  setup.setBerSamples(10);
  Select({MP_ARS});
  setup.ResetMeasurement();
  Answer("READ:DVBT:BER:ARS?", {"UND 1.5E-6 (10/10)"});
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_ARS), "UNDER|1.5E-6");
}

TEST_F(BxMeasure, SyncErrorsAreTheShareOfTheMonitoringTimeBetweenTheTwoReports) {
  Connect();
  Select({MP_SY, MP_DE});
  setup.ResetMeasurement();
  Mark();
  // Field 3 the time without synchronisation, field 11 the time with data errors.
  Answer("READ:DVBT:ALAR:STAT?", {"0:0:10,0:0:0,0.0,0:0:1,0.0,0:0:0,0.0,0:0:0,0.0,0:0:0,0.0,0:0:2,0.0,5,1,0",
                                  "0:0:30,0:0:0,0.0,0:0:4,0.0,0:0:0,0.0,0:0:0,0.0,0:0:0,0.0,0:0:3,0.0,5,1,0"});
  double start = 0;
  When("READ:DVBT:ALAR:STAT?", [&] {
    if (start == 0) start = GetClock().Timer();
  });
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Count(Sent(), "CONF:DVBT:ALAR:RES"), 1u);
  EXPECT_EQ(Count(Sent(), "READ:DVBT:ALAR:STAT?"), 2u);
  EXPECT_GE(GetClock().Timer() - start, 9);  // ten seconds after the measuring began at least
  EXPECT_EQ(Cell(MP_SY), "|15.0");
  EXPECT_EQ(Cell(MP_DE), "|5.0");

  // The transport stream never locked: no second report, both 100.
  Answer("READ:DVBT:MPEG:TS:LOCKED?", std::deque<std::string>(200, "0"));
  Mark();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Count(Sent(), "READ:DVBT:ALAR:STAT?"), 1u);
  EXPECT_EQ(Cell(MP_SY), "|100.0");
  EXPECT_EQ(Cell(MP_DE), "|100.0");
}

// The alpha answered "---" at every try takes its ten repeats out of the settling time; the
// stream's wait still asks the receiver, so its lock and the error shares are what it reports.
TEST_F(BxMeasure, AWaitAsksTheReceiverOnceThoughAnEarlierReadingTookTheSettlingTime) {
  Connect();
  Select({MP_SY, MP_DE, MP_DATA, MP_TPS_ALPHA});
  setup.ResetMeasurement();
  Mark();
  Answer("READ:DVBT:TPS:ALPHA?", std::deque<std::string>(300, "---"));
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Count(Sent(), "READ:DVBT:TPS:ALPHA?"), 11u);
  EXPECT_GE(Count(Sent(), "READ:DVBT:MPEG:TS:LOCKED?"), 1u);
  EXPECT_EQ(Cell(MP_TPS_ALPHA), "---|");
  EXPECT_EQ(Cell(MP_DATA), "OK|");
  EXPECT_EQ(Count(Sent(), "READ:DVBT:ALAR:STAT?"), 2u);
  EXPECT_EQ(Cell(MP_SY), "|0.0");
  EXPECT_EQ(Cell(MP_DE), "|0.0");
}

TEST_F(BxMeasure, ALockLostWhileMeasuringMarksItsFlagIntermittentAtTheEnd) {
  Connect();
  Select({MP_REF, MP_SYNC, MP_DATA});
  setup.ResetMeasurement();
  // Locked in the wait, lost at the FFT step's recheck.
  Answer("READ:DVBT:OFDM:UNLOCKED?", {"0", "1"});
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_REF), "OK|");
  EXPECT_EQ(Cell(MP_SYNC), "INTERMITTENT|");
  EXPECT_EQ(GridOf(parent->grid, MP_SYNC), (Commands{"||", "OK||", "INTERMITTENT||"}));
  EXPECT_EQ(Cell(MP_DATA), "OK|");
}

class BxShoulders : public BxMeasure {
 protected:
  void Start(std::vector<int> filters, int32_t chanBw, int32_t autoSaw, driver::bx::KorStatusSawFilterBWs present) {
    sawFilters = std::move(filters);
    Connect();
    setup.setChanBw(chanBw);
    setup.setAutoShoulderSAW(autoSaw);
    setup.Kor().setStatusSawFilterBW(present);
    Select({MP_FSL, MP_FSU});
    setup.ResetMeasurement();
    setup.mdblLastFrequency = 474;  // the receiver's own frequency: no tuning first
    Mark();
  }
  Commands Log() {
    return Only(Sent(), {"SENSE:DVBT:FILTER:SAW ", "SENS:DVBT:MEAS SP", "SENS:DVBT:SPEC:FREQ:ST", "SENS:FREQ:CENT ",
                         "READ:DVBT:SPECTRUM", "SENS:DVBT:SPEC:AVG"});
  }
};

TEST_F(BxShoulders, WithAFilterOfItsOwnEachShoulderIsMeasuredOffCentre) {
  // A 7 MHz channel with the 7 and 8 MHz filters, the receiver on 8 MHz.
  Start({7, 8}, 7, 1, driver::bx::korSaw8MHz);
  ASSERT_TRUE(setup.Measure(1, true));
  const Commands average = {"SENS:DVBT:SPEC:AVG OFF", "SENS:DVBT:SPEC:AVG ON", "SENS:DVBT:SPEC:AVG:COUN 50"};
  // Each end of the span after the driver's read of the other end.
  Commands expected = {"SENSE:DVBT:FILTER:SAW MHZ7",    "SENS:DVBT:MEAS SP_3",        "SENS:DVBT:SPEC:FREQ:STOP?",
                       "SENS:DVBT:SPEC:FREQ:STAR -350", "SENS:DVBT:SPEC:FREQ:STAR?", "SENS:DVBT:SPEC:FREQ:STOP  350",
                       "SENS:FREQ:CENT  473000000"};
  expected.insert(expected.end(), average.begin(), average.end());
  expected.push_back("READ:DVBT:SPECTRUM:SHO:LOW?");
  expected.push_back("SENS:FREQ:CENT  475000000");
  expected.insert(expected.end(), average.begin(), average.end());
  expected.push_back("READ:DVBT:SPECTRUM:SHO:UPP?");
  expected.push_back("SENSE:DVBT:FILTER:SAW MHZ8");
  expected.push_back("SENS:FREQ:CENT  474000000");
  EXPECT_EQ(Log(), expected);
  EXPECT_EQ(Cell(MP_FSL), "|-52.3");
  EXPECT_EQ(Cell(MP_FSU), "|-51.8");
  EXPECT_EQ(setup.mdblLastFrequency, -1);  // the next call tunes afresh
}

TEST_F(BxShoulders, WithoutAFittingFilterOneSweepAtTheCentreServesBoth) {
  // An 8 MHz channel without the 8 MHz filter: the filter goes off for the sweep and back.
  Start({7}, 8, 1, driver::bx::korSaw7MHz);
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Log(), (Commands{"SENSE:DVBT:FILTER:SAW OFF", "SENS:DVBT:MEAS SP_3", "SENS:DVBT:SPEC:FREQ:STOP?",
                             "SENS:DVBT:SPEC:FREQ:STAR -448", "SENS:DVBT:SPEC:FREQ:STAR?",
                             "SENS:DVBT:SPEC:FREQ:STOP  448", "SENS:DVBT:SPEC:AVG OFF", "SENS:DVBT:SPEC:AVG ON",
                             "SENS:DVBT:SPEC:AVG:COUN 50", "READ:DVBT:SPECTRUM:SHO:LOW?",
                             "READ:DVBT:SPECTRUM:SHO:UPP?", "SENSE:DVBT:FILTER:SAW MHZ7"}));
  EXPECT_EQ(Cell(MP_FSU), "|-51.8");
  EXPECT_EQ(setup.mdblLastFrequency, -1);  // the filter was changed

  // The fitting filter already in, without the automatic choice: nothing switched or retuned.
  Start({8}, 8, 0, driver::bx::korSaw8MHz);
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Count(Log(), "SENSE:DVBT:FILTER:SAW "), 0u);
  EXPECT_EQ(Count(Log(), "SENS:FREQ:CENT "), 3u);  // 473, 475, back to 474
  EXPECT_EQ(Cell(MP_FSL), "|-52.3");

  // Without the automatic choice and another filter in: no receiver traffic.
  Start({7, 8}, 8, 0, driver::bx::korSaw7MHz);
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(Cell(MP_FSL), "WRONG SAW FILTER|");
  EXPECT_EQ(Cell(MP_FSU), "WRONG SAW FILTER|");
}

TEST_F(BxShoulders, TheAveragingRunsOutAfterTwentySecondsAndTheShoulderIsReadAnyway) {
  Start({8}, 8, 1, driver::bx::korSaw8MHz);
  Select({MP_FSU});
  Answer("READ:DVBT:SPEC:AVG:COUN?", std::deque<std::string>(40, "49"));
  ASSERT_TRUE(setup.Measure(1, true));
  // A poll (0.25 s) and a second's wait until the 20 s have passed.
  EXPECT_GE(Count(Sent(), "READ:DVBT:SPEC:AVG:COUN?"), 16u);
  EXPECT_LE(Count(Sent(), "READ:DVBT:SPEC:AVG:COUN?"), 17u);
  EXPECT_EQ(Cell(MP_FSU), "|-51.8");
  EXPECT_EQ(Cell(MP_FSL), "|");
}

TEST_F(BxShoulders, AStopAfterTheSetUpKeepsTheFilterForTheNextCallAndTheChannelUntuned) {
  Start({7, 8}, 7, 1, driver::bx::korSaw8MHz);
  When("SENS:FREQ:CENT  473000000", [&] { run.Stop(); });
  ASSERT_TRUE(setup.Measure(1, true));
  // Neither the filter nor the centre goes back while the stop is pending.
  EXPECT_EQ(Count(Log(), "SENSE:DVBT:FILTER:SAW MHZ8"), 0u);
  EXPECT_EQ(Count(Log(), "SENS:FREQ:CENT "), 1u);
  EXPECT_EQ(Cell(MP_FSL), "---|");
  EXPECT_EQ(Value(MP_STATUS), "Done");
  EXPECT_EQ(setup.mdblLastFrequency, -1);

  run.Reset();
  When("SENS:FREQ:CENT  473000000", [] {});
  Select({});
  Mark();
  ASSERT_TRUE(setup.Measure(1, true));
  const Commands sent = Sent();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[0], "SENSE:DVBT:FILTER:SAW MHZ8");  // before the channel is tuned again
  EXPECT_EQ(sent[1], "SENS:FREQ:CENT  474000000");
}

TEST_F(BxShoulders, AnErrorAfterTheSetUpPutsTheFilterAndTheCentreBack) {
  Start({7, 8}, 7, 1, driver::bx::korSaw8MHz);
  port->FailOn("READ:DVBT:SPECTRUM:SHO:LOW?", FakePort::TimedOut());
  EXPECT_FALSE(setup.Measure(1, true));
  const Commands log = Log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "SENSE:DVBT:FILTER:SAW MHZ8");
  EXPECT_EQ(log.back(), "SENS:FREQ:CENT  474000000");
  EXPECT_EQ(Count(log, "READ:DVBT:SPECTRUM:SHO:UPP?"), 0u);
  EXPECT_EQ(Cell(MP_FSL), "---|");
  EXPECT_EQ(Cell(MP_FSU), "---|");
  EXPECT_EQ(Value(MP_STATUS), "Control Error");
  EXPECT_EQ(setup.mdblLastFrequency, -1);
}

}  // namespace
}  // namespace vel::test

namespace vel::test {
namespace {

TEST(BxMeasureOnSimulator, AFullPassWithEveryTypeFillsEveryCell) {
  SimOverTcp sim("Bx");
  sim.rx.setClock([] { return GetClock().Monotonic(); });
  BxMeasureSetup setup;
  auto parent = std::make_shared<CallLog<BxMeasureSetup, MP_STATUS>>(setup);
  setup.setParent(parent);
  setup.setMode(vmDVBT);
  setup.setFrequency(1, 474);
  setup.setMaxSettlingTime(10);
  for (int16_t t = MP_RFLEV; t <= MP_LAST; ++t) setup.setParameter(MP_MEASURE, t, true);
  sim.Route(*setup.Settings());
  setup.setOnline(true);
  ASSERT_TRUE(setup.Online());
  ASSERT_TRUE(setup.SetConfiguration());
  setup.ResetMeasurement();

  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(setup.Result(rfValue, MP_STATUS, 1), "Done");
  for (int16_t t = MP_RFLEV; t <= MP_LAST; ++t) {
    const std::string prefix = setup.Result(rfPrefix, t, 1), value = setup.Result(rfValue, t, 1);
    // An 8K channel: the I/Q values are not read there.
    if (t == MP_IQIMBAL || t == MP_IQPHASE) {
      EXPECT_EQ(prefix + "|" + value, "---|") << t;
      continue;
    }
    EXPECT_FALSE(value.empty() && prefix != "OK") << t << " " << prefix;
    EXPECT_NE(prefix, "---") << t;
  }
  EXPECT_EQ(setup.Result(rfPostfix, MP_BVI, 1), "(100/100)");
  EXPECT_EQ(setup.Result(rfPrefix, MP_ARS, 1), "<");
  EXPECT_EQ(setup.Result(rfValue, MP_IRD5, 1), "5.5");
  EXPECT_EQ(setup.Result(rfValue, MP_SY, 1), "0.0");
  // The shoulders' mode stays, the filter and the centre are back, the channel counts as not tuned.
  EXPECT_EQ(sim.rx.Setting("SENS:DVBT:MEAS").value_or(""), "SP_3");
  EXPECT_EQ(setup.mdblLastFrequency, -1);
  ASSERT_FALSE(parent->bars.empty());
  EXPECT_EQ(parent->bars.back(), 60);

  // The next pass tunes again and starts in korNORM.
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(setup.Result(rfValue, MP_STATUS, 1), "Done");
  setup.setOnline(false);
}

}  // namespace
}  // namespace vel::test
