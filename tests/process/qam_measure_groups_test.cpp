// The QAM measurement's own rules: the integration time of a BER sample, the SAW filter
// and span of the spectrum shoulders with the offset mode, the filter kept back by a stop,
// and the error statistics' percentages.
#include <gtest/gtest.h>

#include <deque>
#include <exception>
#include <string>
#include <vector>

#include "interfaces/IFailureCause.h"
#include "platform/trasso/Trasso.h"
#include "process/core/MeasureSequence.h"
#include "tests/process/QamMeasureFixture.h"

namespace vel::test {
namespace {

TEST(QamMeasureRules, TheIntegrationTimeOfOneSample) {
  struct Row {
    double symbolRate;
    int32_t order;
    bool codeRate;
    double seconds;
  } rows[] = {
      {5.056941, 64, true, 0.3531214},   // J.83/B 64-QAM: 28318869.6 bit/s
      {5.360537, 256, true, 0.2454585},  // J.83/B 256-QAM: 40740081.2 bit/s
      {5, 16, true, 0.5},                // no code-rate factor for other orders
      {6.9, 64, false, 0.2415459},       // J.83/A and /C: the raw bit rate
      {6.9, 256, false, 0.1811594},
      {6.9, 4, false, 0.7246377},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.symbolRate << " " << r.order << " " << r.codeRate);
    EXPECT_NEAR(BerSampleSeconds(r.symbolRate, r.order, r.codeRate), r.seconds, 5e-8);
  }
  // No bit rate: the division by zero.
  for (const auto& args : {std::pair<double, int32_t>{0, 64}, {6.9, 1}}) {
    try {
      BerSampleSeconds(args.first, args.second, false);
      ADD_FAILURE() << "no error for " << args.first << " " << args.second;
    } catch (const VelError& e) {
      EXPECT_EQ(e.Number(), rt::DivisionByZero);
    }
  }
}

TEST(QamMeasureRules, TheShouldersFilterAndSpan) {
  const std::string all = "KOR-P8,KOR-P29,KOR-P24,KOR-P26,KOR-P27";
  struct Row {
    double bandwidth;
    std::string options;
    int32_t filter;
  } rows[] = {{1.99, all, 2},         {2.0, all, 6},      {6.5, all, 7}, {7.37, all, 8}, {8.0, all, 0},
              {1.99, "KOR-P24", 6}, {6.0, "KOR-P24", 0}, {5.37, "XKOR-P24Y", 6}};
  for (const Row& r : rows) {
    int reads = 0;
    EXPECT_EQ(NarrowestSawFilter(r.bandwidth, [&] {
                ++reads;
                return r.options;
              }),
              r.filter)
        << r.bandwidth << " " << r.options;
    EXPECT_GE(reads, 1);
  }
  // 64-QAM and 256-QAM defaults, a narrow channel, a wide one beyond the receiver's span.
  EXPECT_DOUBLE_EQ(ShoulderBandwidth(18, 5.056941), 7.37);
  EXPECT_DOUBLE_EQ(ShoulderBandwidth(12, 5.360537), 7.41);
  EXPECT_DOUBLE_EQ(ShoulderBandwidth(18, 0.5), 1.99);
  EXPECT_DOUBLE_EQ(ShoulderHalfSpan(18, 5.056941, 8, false), 3690000);
  EXPECT_DOUBLE_EQ(ShoulderHalfSpan(12, 5.360537, 8, false), 3710000);
  EXPECT_DOUBLE_EQ(ShoulderHalfSpan(18, 0.5, 2, false), 1000000);
  EXPECT_DOUBLE_EQ(ShoulderHalfSpan(18, 6.9, 0, false), 4480000);
  EXPECT_DOUBLE_EQ(ShoulderHalfSpan(18, 5.056941, 6, true), 3000000);
}

class QamShoulders : public QamMeasure {
 protected:
  void Prepare(std::vector<int> filters, int32_t autoSaw = 1, std::string firmware = "5.05") {
    Connect(std::move(filters), std::move(firmware));
    Select({MP_FSL, MP_FSU});
    // The 64-QAM defaults of J.83/B.
    setup.setSymbolRate(1, 5.056941);
    setup.setRollOffFactor(18);
    setup.setAutoShoulderSAW(autoSaw);
    setup.ResetMeasurement();
    // Tuned once before: the calls below count only what the shoulders send.
    ASSERT_TRUE(setup.Measure(1, true));
    Mark();
  }
  // The commands (no queries) that begin with `head`.
  QamCommands SentWith(const std::string& head) const {
    QamCommands out;
    for (const auto& c : Sent())
      if (c.rfind(head, 0) == 0 && c.back() != '?') out.push_back(c);
    return out;
  }
};

TEST_F(QamShoulders, The8MHzFilterOverTheChannelsSpan) {
  Prepare({8});
  script.rx->setSetting("SENSE:QAM:FILTER:SAW", "OFF");
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(SentWith("SENS:QAM:MEASURE:MODE "), (QamCommands{"SENS:QAM:MEASURE:MODE NORM", "SENS:QAM:MEASURE:MODE SP_3"}));
  EXPECT_EQ(SentWith("SENS:QAM:SPEC:FREQ:"),
            (QamCommands{"SENS:QAM:SPEC:FREQ:STAR -3.69", "SENS:QAM:SPEC:FREQ:STOP  3.69"}));
  // Switched for the shoulders, then back; the channel stays tuned.
  EXPECT_EQ(SentWith("SENSE:QAM:FILTER:SAW "),
            (QamCommands{"SENSE:QAM:FILTER:SAW MHZ8", "SENSE:QAM:FILTER:SAW OFF"}));
  EXPECT_EQ(SentWith("SENSE:FREQUENCY:CENTER "), QamCommands{});
  EXPECT_EQ(Cell(MP_FSL), "|-52.3");
  EXPECT_EQ(Cell(MP_FSU), "|-51.8");
  EXPECT_EQ(setup.mdblLastFrequency, 474.25);
}

TEST_F(QamShoulders, TheOffsetModeMeasuresEachShoulderOneMegahertzAway) {
  for (const std::string firmware : {"5.05", "4.48"}) {
    SCOPED_TRACE(firmware);
    Prepare({6}, 1, firmware);
    double lowerAt = 0, upperAt = 0;
    script.When("READ:QAM:SPECTRUM:SHO:LOW?", [&] { lowerAt = GetClock().Timer(); });
    script.When("READ:QAM:SPECTRUM:SHO:UPP?", [&] { upperAt = GetClock().Timer(); });
    // The call before left the channel retuned: it is tuned first.
    ASSERT_TRUE(setup.Measure(1, true));
    EXPECT_EQ(SentWith("SENS:QAM:SPEC:FREQ:"),
              (QamCommands{"SENS:QAM:SPEC:FREQ:STAR -3", "SENS:QAM:SPEC:FREQ:STOP  3"}));
    EXPECT_EQ(SentWith("SENSE:FREQUENCY:CENTER "),
              (QamCommands{"SENSE:FREQUENCY:CENTER 474250000", "SENSE:FREQUENCY:CENTER 473250000",
                           "SENSE:FREQUENCY:CENTER 475250000", "SENSE:FREQUENCY:CENTER 474250000"}));
    EXPECT_EQ(Count("SENS:QAM:SPEC:AVG:COUN 50"), 2u);
    // Old firmware: 7 s for each shoulder and no averaging count read.
    if (firmware == "4.48") {
      EXPECT_EQ(Count("READ:QAM:SPEC:AVG:COUN?"), 0u);
      EXPECT_GE(upperAt - lowerAt, 7);
    } else {
      EXPECT_GE(Count("READ:QAM:SPEC:AVG:COUN?"), 2u);
    }
    EXPECT_EQ(Cell(MP_FSL), "|-52.3");
    EXPECT_EQ(Cell(MP_FSU), "|-51.8");
    // Retuned: the next call tunes the channel again.
    EXPECT_EQ(setup.mdblLastFrequency, -1);
  }
}

TEST_F(QamShoulders, AnAveragingThatRunsOutOfTimeMarksItsShoulder) {
  Prepare({6});
  // The lower shoulder's sweeps never reach 50 within the 20 s; the upper's at once.
  std::deque<std::string> counts(200, "10");
  script.Answer("READ:QAM:SPEC:AVG:COUN?", counts);
  script.When("SENSE:FREQUENCY:CENTER 475250000", [&] { script.Answer("READ:QAM:SPEC:AVG:COUN?", {"50"}); });
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_FSL), "---|");
  EXPECT_EQ(Count("READ:QAM:SPECTRUM:SHO:LOW?"), 0u);
  EXPECT_EQ(Cell(MP_FSU), "|-51.8");
}

TEST_F(QamShoulders, ACountOfSweepsThatIsTheReceiversWordForNoValueEndsTheWaitAndIsSaid) {
  // "NORF" at every poll, and "---" at every try: no averaging runs to be waited for. The
  // lower shoulder's count is read once (the "---" at its eleven tries), the shoulder is
  // read as after any wait, and the driver says what came for the count.
  for (const char* word : {"NORF", "---"}) {
    SCOPED_TRACE(word);
    Prepare({6});
    script.Answer("READ:QAM:SPEC:AVG:COUN?", std::deque<std::string>(200, word));
    script.When("SENSE:FREQUENCY:CENTER 475250000", [&] { script.Answer("READ:QAM:SPEC:AVG:COUN?", {"50"}); });
    ASSERT_TRUE(setup.Measure(1, true));
    EXPECT_EQ(Count("READ:QAM:SPEC:AVG:COUN?"), std::string(word) == "---" ? 12u : 2u);
    EXPECT_EQ(Cell(MP_FSL), "|-52.3");
    EXPECT_EQ(Cell(MP_FSU), "|-51.8");
    EXPECT_EQ(setup.Result(rfValue, MP_STATUS, 1), "Done");
    const std::vector<std::exception_ptr> past = static_cast<IFailureCause&>(setup).TakeReadPast();
    ASSERT_EQ(past.size(), 1u);
    try {
      std::rethrow_exception(past[0]);
    } catch (const std::exception& e) {
      EXPECT_EQ(trasso::WhatHappened(e), std::string("Get MeasureFdSpectrumAverage gave no count: "
                                                     "READ:QAM:SPEC:AVG:COUN? was answered \"") +
                                             word + "\"");
    }
  }
}

TEST_F(QamShoulders, WithoutAutomaticChoiceAnotherFilterIsTheWrongOne) {
  Prepare({8}, 0);
  script.rx->setSetting("SENSE:QAM:FILTER:SAW", "OFF");
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_FSL), "WRONG SAW FILTER|");
  EXPECT_EQ(Cell(MP_FSU), "WRONG SAW FILTER|");
  EXPECT_EQ(Count("SENSE:QAM:FILTER:SAW "), 0u);
  EXPECT_EQ(Count("SENS:QAM:MEASURE:MODE SP_3"), 0u);

  // The receiver has the chosen one: measured, nothing switched.
  script.rx->setSetting("SENSE:QAM:FILTER:SAW", "MHZ8");
  Mark();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_FSL), "|-52.3");
  EXPECT_EQ(Count("SENSE:QAM:FILTER:SAW "), 0u);
}

TEST_F(QamShoulders, AStopAfterTheSetUpKeepsTheFilterBackUntilNoStopIsPending) {
  Prepare({8});
  script.rx->setSetting("SENSE:QAM:FILTER:SAW", "OFF");
  script.When("SENS:QAM:SPEC:FREQ:STOP  3.69", [&] { run.Stop(); });
  EXPECT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Status(), "Done");
  EXPECT_EQ(Cell(MP_FSL), "---|");
  EXPECT_EQ(Cell(MP_FSU), "---|");
  // Nothing goes out while the stop is pending; the channel counts as not tuned.
  EXPECT_EQ(SentWith("SENSE:QAM:FILTER:SAW "), QamCommands{"SENSE:QAM:FILTER:SAW MHZ8"});
  EXPECT_EQ(setup.mdblLastFrequency, -1);
  EXPECT_EQ(setup.mintPendingSaw, 0);

  // The next call puts the filter back first, then tunes.
  run.Reset();
  Mark();
  Select({MP_RFLEV});
  EXPECT_TRUE(setup.Measure(1, true));
  const QamCommands sent = Sent();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[0], "SENSE:QAM:FILTER:SAW OFF");
  EXPECT_EQ(sent[1], "SENSE:FREQUENCY:CENTER 474250000");
  EXPECT_EQ(setup.mintPendingSaw, -1);
}

TEST_F(QamMeasure, WithTheEqualiserOffNoResponseOrEchoIsReadButTheCrestFactorsAre) {
  Connect();
  Select({MP_AR, MP_PR, MP_GD, MP_IRA1, MP_IRD5, MP_CFMAR});
  setup.ResetMeasurement();
  script.Answer("SENSE:QAM:EQU?", {"OFF"});
  ASSERT_TRUE(setup.Measure(1, true));
  for (int16_t t : {MP_AR, MP_PR, MP_GD, MP_IRA1, MP_IRD5}) EXPECT_EQ(Cell(t), "---|") << t;
  for (const char* mode : {"APH", "AGD", "EPAT"}) EXPECT_EQ(Count(std::string("SENS:QAM:MEASURE:MODE ") + mode), 0u);
  EXPECT_EQ(Count("READ:QAM:AMPL_PHAS_GD:VALUE?"), 0u);
  EXPECT_EQ(Count("READ:QAM:EPATTERN:PEAK?"), 0u);
  EXPECT_EQ(Cell(MP_CFMAR), "|2.15");
  EXPECT_EQ(Status(), "Done");

  // Equaliser on, the amplitude alone: read in both modes, the second reading kept.
  Select({MP_AR});
  script.Answer("READ:QAM:AMPL_PHAS_GD:VALUE?", {"-0.4,2.1", "-0.7,0.05"});
  Mark();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Count("SENS:QAM:MEASURE:MODE APH"), 1u);
  EXPECT_EQ(Count("SENS:QAM:MEASURE:MODE AGD"), 1u);
  EXPECT_EQ(Cell(MP_AR), "|-0.7");
}

TEST_F(QamMeasure, TheErrorStatisticsAreSharesOfTheReceiversMonitoringTime) {
  Connect();
  Select({MP_SY, MP_DE});
  setup.ResetMeasurement();
  script.Answer("READ:QAM:ALAR:STAT?",
                {"0:00:05,0:0:0,0.0,0:00:00,0.0,0:0:0,0.0,0:0:0,0.0,0:0:0,0.0,0:00:01,0.0,0,0",
                 "0:00:17,0:0:0,0.0,0:00:03,0.0,0:0:0,0.0,0:0:0,0.0,0:0:0,0.0,0:00:01,0.0,0,0"});
  double startAt = 0, secondAt = 0;
  script.When("CONF:ALAR:RES", [&] { startAt = GetClock().Timer(); });
  script.When("READ:QAM:ALAR:STAT?", [&] { secondAt = GetClock().Timer(); });
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_SY), "|25.0");
  EXPECT_EQ(Cell(MP_DE), "|0.0");
  EXPECT_EQ(Count("CONF:ALAR:RES"), 1u);
  // The second snapshot waited for its 10 s.
  EXPECT_GE(secondAt - startAt, 10);

  // No transport stream at all: nothing counted, 100 %.
  script.Answer("READ:QAM:FEC:LOCK?", std::deque<std::string>(200, "0"));
  Mark();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_SY), "|100.0");
  EXPECT_EQ(Count("READ:QAM:ALAR:STAT?"), 1u);
}

}  // namespace
}  // namespace vel::test
