// IMeasure.Measure of the QAM families on the simulated Dx receiver and the virtual clock:
// the call-backs of one channel, a channel without signal, a stop during a wait, a driver
// error, and the numbers of the level, offset and BER cells.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "tests/process/NoValuePolls.h"
#include "tests/process/QamMeasureFixture.h"

namespace vel::test {
namespace {

TEST_F(QamMeasure, OneChannelWithEveryTypeTellsTheMainWindowEachStage) {
  Connect();
  SelectAll();
  // Narrow enough for the 8 MHz filter: the shoulders leave the channel tuned.
  setup.setSymbolRate(1, 5.056941);
  setup.setRollOffFactor(18);
  setup.ResetMeasurement();

  ASSERT_TRUE(setup.Measure(1, true));
  ASSERT_GE(parent->calls.size(), 4u);
  EXPECT_EQ(parent->calls[0], "status Synchronising at 474.25 MHz");
  EXPECT_EQ(parent->calls[1], "notify 474250000 5056941");
  EXPECT_EQ(parent->calls[2], "bar max 53");
  EXPECT_EQ(parent->calls.back(), "status Measuring at 474.25 MHz");
  EXPECT_EQ(parent->shown, (QamCommands{"Synchronising", "Measuring"}));
  // 0, then one value per progress point up to 53 (the shoulders' first counts 2).
  ASSERT_EQ(parent->bars.size(), 53u);
  EXPECT_EQ(parent->bars.front(), 0);
  for (size_t i = 1; i < parent->bars.size(); ++i) EXPECT_GT(parent->bars[i], parent->bars[i - 1]);
  EXPECT_EQ(parent->bars.back(), 53);

  EXPECT_EQ(Status(), "Done");
  EXPECT_FALSE(setup.Result(rfValue, MP_TIMESTAMP, 1).empty());
  EXPECT_TRUE(setup.Measured(1));
  EXPECT_EQ(setup.mdblLastFrequency, 474.25);
  for (int16_t t : {MP_REF, MP_SYNC, MP_DATA}) EXPECT_EQ(Cell(t), "OK|") << t;
  // Every measured cell has its reading.
  for (int16_t t = MP_RFLEV; t <= MP_LAST; ++t) {
    if (t == MP_REF || t == MP_SYNC || t == MP_DATA) continue;
    EXPECT_NE(setup.Result(rfPrefix, t, 1), "---") << t;
    EXPECT_FALSE(setup.Result(rfValue, t, 1).empty()) << t;
  }
  EXPECT_EQ(Cell(MP_RFLEV), "|62.4");
  EXPECT_EQ(Cell(MP_FREQOFF), "|-1250.5");
  // A clean channel: the monitoring time grew on the receiver's clock, no sync loss in it.
  EXPECT_EQ(Cell(MP_SY), "|0.0");

  // The same frequency again: no tuning, no BER reset, the symbol rate still sent.
  Mark();
  ASSERT_TRUE(setup.Measure(1, false));
  EXPECT_EQ(Count("SENSE:FREQUENCY:CENTER "), 0u);
  EXPECT_EQ(Count("SENS:QAM:BER:RES"), 0u);
  EXPECT_EQ(Count("SENSE:QAM:SYMBOLRATE:SYMBOL:VALUE "), 1u);
}

TEST_F(QamMeasure, NoSignalWithinTheSettlingTime) {
  Connect();
  Select({MP_RFLEV, MP_REF, MP_SYNC, MP_DATA, MP_FREQOFF, MP_TSBR});
  setup.ResetMeasurement();
  script.Answer("READ:SIGNAL:RF?", std::deque<std::string>(400, "NORF"));
  double waitStart = 0, waitEnd = 0;
  script.When("READ:SIGNAL:RF?", [&] {
    if (waitStart == 0) waitStart = GetClock().Timer();
    waitEnd = GetClock().Timer();
  });

  EXPECT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(parent->shown, (QamCommands{"Synchronising", "RF Signal?", "Measuring"}));
  EXPECT_NEAR(waitEnd - waitStart, 10, 1);
  EXPECT_EQ(Status(), "Done");
  // No external reference: the reference counts as locked.
  EXPECT_EQ(Cell(MP_REF), "OK|");
  EXPECT_EQ(Cell(MP_SYNC), "UNSYNC|");
  EXPECT_EQ(Cell(MP_DATA), "UNSYNC|");
  // The receiver's word for the signal, no level and no value.
  EXPECT_EQ(Cell(MP_RFLEV), "NORF|");
  EXPECT_EQ(Count("READ:RF:LEVEL?"), 0u);
  EXPECT_EQ(Cell(MP_FREQOFF), "---|");
  EXPECT_EQ(Cell(MP_TSBR), "---|");
  EXPECT_EQ(Count("READ:QAM:DEM:LOCK?"), 0u);
}

TEST_F(QamMeasure, AStopDuringTheSignalWaitEndsDoneAndTrue) {
  Connect();
  Select({MP_RFLEV, MP_SYNC, MP_SRO});
  setup.ResetMeasurement();
  script.Answer("READ:SIGNAL:RF?", std::deque<std::string>(5, "NORF"));
  script.When("READ:SIGNAL:RF?", [&] { run.Stop(); });

  EXPECT_TRUE(setup.Measure(1, true));
  run.Reset();
  EXPECT_EQ(Status(), "Done");
  EXPECT_TRUE(setup.Measured(1));
  EXPECT_FALSE(setup.Result(rfValue, MP_TIMESTAMP, 1).empty());
  EXPECT_EQ(Cell(MP_RFLEV), "---|");
  EXPECT_EQ(Cell(MP_SYNC), "UNSYNC|");
  EXPECT_EQ(Cell(MP_SRO), "---|");
  // Tuned before the stop: the frequency counts as tuned.
  EXPECT_EQ(setup.mdblLastFrequency, 474.25);
  EXPECT_LT(parent->bars.back(), 53);
}

TEST_F(QamMeasure, AGetterErrorMarksItsCellAndEndsControlErrorAndFalse) {
  Connect();
  Select({MP_SRO, MP_TSBR, MP_SYNC, MP_MER});
  setup.ResetMeasurement();
  port->FailOn("READ:QAM:SYMBOL:OFFSET?", FakePort::TimedOut());

  EXPECT_FALSE(setup.Measure(1, true));
  EXPECT_EQ(Status(), "Control Error");
  EXPECT_TRUE(setup.Measured(1));
  EXPECT_EQ(Cell(MP_SRO), "---|");
  // Every later cell finds no lock and is not read.
  EXPECT_EQ(Cell(MP_TSBR), "---|");
  EXPECT_EQ(Cell(MP_MER), "---|");
  EXPECT_EQ(Count("READ:QAM:TS:BITRATE?"), 0u);
  EXPECT_EQ(Count("SENS:QAM:MEASURE:MODE PAR"), 0u);
  // The lock state written before the failure stays; no "INTERMITTENT" after an error.
  EXPECT_EQ(Cell(MP_SYNC), "OK|");
}

TEST_F(QamMeasure, AFailedTuningIsNotRememberedAsTuned) {
  Connect();
  Select({MP_RFLEV});
  setup.ResetMeasurement();
  bool blnFail = true;
  script.When("SENSE:FREQUENCY:CENTER 474250000", [&] {
    if (blnFail) throw FakePort::TimedOut();
  });
  EXPECT_FALSE(setup.Measure(1, true));
  EXPECT_EQ(Status(), "Control Error");
  EXPECT_EQ(Cell(MP_RFLEV), "---|");
  EXPECT_NE(setup.mdblLastFrequency, 474.25);

  // The next call tunes again.
  blnFail = false;
  Mark();
  EXPECT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Count("SENSE:FREQUENCY:CENTER "), 1u);
}

TEST_F(QamMeasure, TheFrequencyOffsetIsTheMeanOfTenReadings) {
  Connect();
  Select({MP_FREQOFF});
  setup.ResetMeasurement();
  script.Answer("READ:QAM:FREQUENCY:OFFSET?", {"100", "110", "120", "130", "140", "150", "160", "170", "180", "190"});
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_FREQOFF), "|145");

  // A "---" at the fourth reading drops the three before it.
  std::deque<std::string> replies = {"100", "110", "120"};
  // The driver asks again while the receiver answers "---".
  replies.resize(20, "---");
  script.Answer("READ:QAM:FREQUENCY:OFFSET?", replies);
  Mark();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_FREQOFF), "---|");
  EXPECT_EQ(setup.Result(rfPrefix, MP_FREQOFF, 1), "---");
}

TEST_F(QamMeasure, ABerIsShownWithItsCountUntilTheIntegrationIsComplete) {
  Connect();
  Select({MP_BRS});
  setup.setBerSamples(10);
  setup.ResetMeasurement();
  script.Answer("READ:QAM:BERATE:BRS?", {"2.1E-08 (3/10)", "1.9E-08 (10/10)"});
  ASSERT_TRUE(setup.Measure(1, true));
  const std::string intermediate = "20:|2.1E-08|(3/10)";
  const std::string final = "20:|1.9E-08|(10/10)";
  ASSERT_NE(std::find(parent->grid.begin(), parent->grid.end(), intermediate), parent->grid.end());
  EXPECT_EQ(std::count(parent->grid.begin(), parent->grid.end(), final), 1);
  EXPECT_EQ(Cell(MP_BRS), "|1.9E-08");
  EXPECT_EQ(setup.Result(rfPostfix, MP_BRS, 1), "(10/10)");
  EXPECT_EQ(Count("READ:QAM:BERATE:BRS?"), 2u);
}

TEST_F(QamMeasure, AnErrorRatioCellShowsTheReceiversShortQualifierOnce) {
  Connect();
  Select({MP_SER});
  setup.setBerSamples(10);
  setup.ResetMeasurement();
  script.Answer("READ:QAM:PACK:ERROR:RATIO?", {"UND 1.5E-6 (10/10)"});
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_SER), "UNDER|1.5E-6");
}

TEST_F(QamMeasure, TheCrestAcquisitionIsPolledForAtMost120Seconds) {
  Connect();
  Select({MP_CFMAR, MP_CFCUR});
  setup.ResetMeasurement();
  script.Answer("READ:QAM:CRES:ACQ?", std::deque<std::string>(400, "40"));
  double modeAt = 0, lastPoll = 0, firstPoll = 0;
  script.When("SENS:QAM:MEASURE:MODE CCDF", [&] { modeAt = GetClock().Timer(); });
  script.When("READ:QAM:CRES:ACQ?", [&] {
    lastPoll = GetClock().Timer();
    if (firstPoll == 0) firstPoll = lastPoll;
  });

  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_GE(firstPoll - modeAt, 20);
  EXPECT_NEAR(lastPoll - modeAt, 120, 2);
  EXPECT_EQ(Cell(MP_CFMAR), "---|");
  EXPECT_EQ(Cell(MP_CFCUR), "---|");
  EXPECT_EQ(Count("READ:QAM:CREST:"), 0u);
  EXPECT_EQ(Status(), "Done");
}

TEST_F(QamMeasure, AnAcquisitionThatIsTheReceiversWordForNoValueEndsTheWaitAndIsSaid) {
  // After its 20 s of acquisition.
  Connect();
  Select({MP_CFMAR});
  ExpectEveryNoValueEndsThePoll(
      script, setup, {"MeasureTdCrestFactorAqu", "READ:QAM:CRES:ACQ?", "READ:QAM:CREST:MARGIN?", MP_CFMAR}, MP_STATUS);
}

TEST_F(QamMeasure, OneEchoTypeClearsAllTenEchoCells) {
  Connect();
  Select({MP_IRD3});
  setup.ResetMeasurement();
  for (int16_t t = MP_IRA1; t <= MP_IRD5; ++t) {
    // What an earlier pass left.
    setup.Results().SetText(rfValue, t, 1, "old");
  }
  ASSERT_TRUE(setup.Measure(1, true));
  for (int16_t t = MP_IRA1; t <= MP_IRD5; ++t) {
    if (t == MP_IRD3) continue;
    EXPECT_EQ(Cell(t), "|") << t;
    // The grid shows each cell emptied.
    EXPECT_NE(std::find(parent->grid.begin(), parent->grid.end(), std::to_string(t) + ":||"), parent->grid.end()) << t;
  }
  EXPECT_EQ(Cell(MP_IRD3), "|3.1");
  EXPECT_EQ(Count("READ:QAM:EPATTERN:PEAK?"), 1u);
}

}  // namespace
}  // namespace vel::test
