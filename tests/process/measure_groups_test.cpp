// The parameter groups of the Cx channel measurement against the fake receiver on the
// virtual clock (MeasureFixture.h): the command logs of the mode switches and the SAW
// filter, the BER integration, the alarm statistics, the crest-factor polls, the ghost
// pattern and the VSB quality; the number parsers of the BER replies.
#include <gtest/gtest.h>

#include <deque>
#include <exception>
#include <string>
#include <vector>

#include "platform/error/VelError.h"
#include "platform/trasso/Trasso.h"
#include "platform/win/Locale.h"
#include "process/core/MeasureGroups.h"
#include "tests/process/MeasureFixture.h"
#include "tests/process/MsgBoxRecorder.h"
#include "tests/process/NoValuePolls.h"
#include "tests/process/FullPass.h"
#include "tests/process/SimOverTcp.h"

namespace vel::test {
namespace {

using Commands = std::vector<std::string>;

TEST(CxBerParsers, ScaledNumbersIntegrationCountsAndTheCheckedLogarithm) {
  struct Row {
    const char* text;
    int32_t scaled;
  } rows[] = {{"2K5", 2500}, {"10K", 10000}, {"1M", 1000000}, {"3", 3},   {"2.5", 2},
              {"3.5", 4},    {"", 0},        {"abc", 0},      {"1G", 1000000000}};
  for (const Row& r : rows) EXPECT_EQ(process::ParseScaledNumber(r.text), r.scaled) << r.text;
  EXPECT_THROW(process::ParseScaledNumber("3G"), VelError);  // beyond 32 bits

  EXPECT_EQ(process::ParseBerIntegration("(12/100)"), 12);
  EXPECT_EQ(process::ParseBerIntegration("(1K5/10K)"), 1500);
  EXPECT_EQ(process::ParseBerIntegration("(10/10)"), 10);
  EXPECT_EQ(process::ParseBerIntegration("12/100"), 0);
  EXPECT_EQ(process::ParseBerIntegration(""), 0);
  EXPECT_EQ(process::ParseBerIntegration("()"), 0);

  setuptest::MsgBoxRecorder boxes;
  EXPECT_DOUBLE_EQ(process::Log10Checked(1000), 3);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(process::Log10Checked(0), 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text.rfind("Error 5 - ", 0), 0u) << boxes.boxes[0].text;
  EXPECT_NE(boxes.boxes[0].text.find(" at line "), std::string::npos);
}

// A BER cell shows the qualifier once, in its prefix, in whichever form the receiver wrote
// it; a text whose qualifier the prefix does not show keeps it.
TEST(BerReplyQualifiers, TheValueNeverRepeatsWhatThePrefixShows) {
  struct Row {
    const char* text;    // CleanResponse of the reply
    const char* prefix;  // what the driver's parse left
    const char* value;
  } rows[] = {
      {"UND 1.5E-6", "UNDER", "1.5E-6"}, {"UNDER 1.5E-6", "UNDER", "1.5E-6"}, {"UND1.5E-6", "UNDER", "1.5E-6"},
      {"OVER 2.0E-3", "OVER", "2.0E-3"}, {"NORF 1.0E-3", "NORF", "1.0E-3"},   {"<1.0E-9", "<", "1.0E-9"},
      {"< 1.0E-9", "<", "1.0E-9"},       {">1.0E-2", ">", "1.0E-2"},         {"*3.2E-5", "*", "3.2E-5"},
      {"1.5E-6", "", "1.5E-6"},          {"1.5E-6", "<", "1.5E-6"},
      // The reply opened with a blank, so the driver saw no qualifier and the cell shows none.
      {"<1.0E-9", "", "<1.0E-9"},
  };
  for (const Row& r : rows) EXPECT_EQ(process::WithoutQualifier(r.text, r.prefix), r.value) << r.text;
}

TEST_F(CxMeasure, TheFrequencyResponseSwitchesTheModesItsSelectionNeeds) {
  const std::string aph = "SENS:ATSC:MEAS APH", agd = "SENS:ATSC:MEAS AGD", det = "SENS:ATSC:RESP:DET PEAK",
                    ask = "READ:ATSC:AMPL_PHAS_GD:VALUE?";
  struct Row {
    std::initializer_list<int16_t> types;
    Commands log;
    std::string amplitude;  // cell 30: the APH reading -1.5, the AGD one -2.5, or untouched
  } rows[] = {
      {{MP_AR}, {aph, det, ask, agd, det, ask}, "|-2.5"},
      {{MP_PR}, {aph, det, ask}, "|"},
      {{MP_GD}, {agd, det, ask}, "|"},
      {{MP_AR, MP_PR}, {aph, det, ask, ask}, "|-1.5"},
      {{MP_AR, MP_GD}, {aph, det, ask, agd, det, ask, ask}, "|-2.5"},
      {{MP_PR, MP_GD}, {aph, det, ask, agd, det, ask}, "|"},
      {{MP_AR, MP_PR, MP_GD}, {aph, det, ask, ask, agd, det, ask}, "|-1.5"},
  };
  Connect();
  When(aph, [&] { Answer(ask, std::deque<std::string>(5, "-1.5,1.25")); });
  When(agd, [&] { Answer(ask, std::deque<std::string>(5, "-2.5,0.125")); });
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "row " << (&row - rows));
    Select(row.types);
    setup.ResetMeasurement();
    Mark();
    clock->ResetWaited();
    ASSERT_TRUE(setup.Measure(1, true));
    const Commands log = Only(Sent(), {"SENS:ATSC:MEAS A", "SENS:ATSC:RESP:DET ", "READ:ATSC:AMPL"});
    EXPECT_EQ(log, row.log);
    EXPECT_EQ(Cell(MP_AR), row.amplitude);
    EXPECT_EQ(Value(MP_STATUS), "Done");
  }
  // Phase and group delay come from their own mode.
  Select({MP_PR, MP_GD});
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_PR), "|1.25");
  EXPECT_EQ(Cell(MP_GD), "|0.125");
}

TEST_F(CxMeasure, TheFrequencyResponseWithTheEqualiserOffReadsInNormAndFails) {
  Connect();
  setup.Kor().setSpecFuncEqualizer(driver::cx::korEqualizerOff);
  Select({MP_AR, MP_PR});
  setup.ResetMeasurement();
  Mark();
  EXPECT_FALSE(setup.Measure(1, true));
  EXPECT_TRUE(Only(Sent(), {"SENS:ATSC:MEAS A", "SENS:ATSC:RESP:DET "}).empty());
  EXPECT_EQ(Cell(MP_AR), "---|");
  EXPECT_EQ(Cell(MP_PR), "---|");
  EXPECT_EQ(Value(MP_STATUS), "Control Error");
}

// The SAW filter of the shoulders: the receiver's filter, the setup's automatic choice.
class CxShoulders : public CxMeasure {
 protected:
  void Start(int32_t autoSaw, driver::cx::KorStatusSawFilterBWs filter) {
    sawFilters = {2, 6, 7, 8};
    Connect();
    setup.setAutoShoulderSAW(autoSaw);
    setup.Kor().setStatusSawFilterBW(filter);
    Select({MP_FSL, MP_FSU});
    setup.ResetMeasurement();
    Mark();
  }
  Commands Log() {
    return Only(Sent(), {"SENSE:ATSC:FILTER:SAW ", "SENS:ATSC:MEAS SP", "SENS:ATSC:SPEC:FREQ:", "READ:ATSC:SPECTRUM"});
  }
};

TEST_F(CxShoulders, EachRowOfTheSawDecisionTable) {
  const std::string to8 = "SENSE:ATSC:FILTER:SAW MHZ8", sp2 = "SENS:ATSC:MEAS SP_2";
  // Each end of the span after the driver's read of the other end.
  const std::string start = "SENS:ATSC:SPEC:FREQ:STAR -4", stop = "SENS:ATSC:SPEC:FREQ:STOP  4";
  const std::string readStop = "SENS:ATSC:SPEC:FREQ:STOP?", readStart = "SENS:ATSC:SPEC:FREQ:STAR?";
  const std::string low = "READ:ATSC:SPECTRUM:SHO:LOW?", upp = "READ:ATSC:SPECTRUM:SHO:UPP?";
  using driver::cx::KorStatusSawFilterBWs;
  struct Row {
    int32_t autoSaw;
    KorStatusSawFilterBWs filter;
    Commands log;
    std::string lower;
  } rows[] = {
      {1, driver::cx::korSaw8MHz, {sp2, readStop, start, readStart, stop, low, upp}, "|-42.3"},
      {1, driver::cx::korSaw6MHz, {to8, sp2, readStop, start, readStart, stop, low, upp, "SENSE:ATSC:FILTER:SAW MHZ6"}, "|-42.3"},
      {1, driver::cx::korSawOFF, {to8, sp2, readStop, start, readStart, stop, low, upp, "SENSE:ATSC:FILTER:SAW OFF"}, "|-42.3"},
      {0, driver::cx::korSaw8MHz, {sp2, readStop, start, readStart, stop, low, upp}, "|-42.3"},
      {0, driver::cx::korSaw7MHz, {}, "WRONG SAW FILTER|"},
      {0, driver::cx::korSaw2MHz, {}, "WRONG SAW FILTER|"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "auto " << row.autoSaw << " filter " << row.filter);
    Start(row.autoSaw, row.filter);
    clock->ResetWaited();
    ASSERT_TRUE(setup.Measure(1, true));
    EXPECT_EQ(Log(), row.log);
    EXPECT_EQ(Cell(MP_FSL), row.lower);
    EXPECT_EQ(Prefix(MP_FSU), Prefix(MP_FSL));
    EXPECT_EQ(setup.Kor().StatusSawFilterBW(), row.filter);  // as it was before the group
    // A switched filter leaves the channel to be tuned again.
    EXPECT_DOUBLE_EQ(setup.mdblLastFrequency, row.log.size() == 9 ? -1 : 473.25);
    if (!row.log.empty()) {
      EXPECT_GE(clock->Waited(), 10 + 2 + 2);  // SP_2's settling, 2 s before each
    }
  }
}

TEST_F(CxShoulders, AnErrorAfterTheSwitchStillRestoresTheFilter) {
  Start(1, driver::cx::korSaw6MHz);
  port->FailOn("READ:ATSC:SPECTRUM:SHO:LOW?", FakePort::TimedOut());
  EXPECT_FALSE(setup.Measure(1, true));
  EXPECT_EQ(Log().back(), "SENSE:ATSC:FILTER:SAW MHZ6");
  EXPECT_EQ(Count(Sent(), "READ:ATSC:SPECTRUM:SHO:UPP?"), 0u);
  EXPECT_EQ(Cell(MP_FSL), "---|");
  EXPECT_EQ(Cell(MP_FSU), "---|");
  EXPECT_EQ(Value(MP_STATUS), "Control Error");
  EXPECT_EQ(setup.Kor().StatusSawFilterBW(), driver::cx::korSaw6MHz);
  EXPECT_DOUBLE_EQ(setup.mdblLastFrequency, -1);
}

TEST_F(CxShoulders, AStopAfterTheSwitchKeepsTheFilterUntilTheNextCallPutsItBack) {
  Start(1, driver::cx::korSaw6MHz);
  When("SENS:ATSC:SPEC:FREQ:STOP  4", [&] { run.Stop(); });
  ASSERT_TRUE(setup.Measure(1, true));
  // No command goes out while the stop is pending.
  EXPECT_EQ(Log().back(), "SENS:ATSC:SPEC:FREQ:STOP  4");
  EXPECT_EQ(Cell(MP_FSL), "---|");
  EXPECT_EQ(Cell(MP_FSU), "---|");
  EXPECT_EQ(Value(MP_STATUS), "Done");
  EXPECT_DOUBLE_EQ(setup.mdblLastFrequency, -1);

  run.Reset();
  When("SENS:ATSC:SPEC:FREQ:STOP  4", [] {});
  Select({});
  Mark();
  ASSERT_TRUE(setup.Measure(1, true));
  const Commands sent = Sent();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[0], "SENSE:ATSC:FILTER:SAW MHZ6");  // before the channel is tuned again
  EXPECT_EQ(sent[1].rfind("SENS:ATSC:FREQUENCY:PILOT", 0), 0u) << sent[1];
  Mark();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Count(Sent(), "SENSE:ATSC:FILTER:SAW MHZ6"), 0u);
}

TEST_F(CxShoulders, OnlyTheUpperShoulderAndLostSignal) {
  Start(1, driver::cx::korSaw8MHz);
  Select({MP_FSU});
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_FSL), "|");
  EXPECT_EQ(Cell(MP_FSU), "|-41.8");
  EXPECT_EQ(GridOf(parent->grid, MP_FSL), Commands{});

  // The signal lost at the set-up's recheck: no mode or span, the cells "---".
  Select({MP_FSL, MP_FSU});
  Answer("READ:SIGN:RF?", {"OK", "NORF"});
  Mark();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(Cell(MP_FSL), "---|");
  EXPECT_EQ(Cell(MP_FSU), "---|");
}

TEST_F(CxMeasure, TheCrestFactorsWaitForTheAcquisition) {
  Connect();
  Select({MP_CFMAR, MP_CFMAX, MP_CFCUR});
  setup.ResetMeasurement();
  Mark();
  Answer("READ:ATSC:CRES:ACQ?", {"40", "80", "100"});
  Answer("READ:ATSC:CREST:MARGIN?", {"2.5"});
  Answer("READ:ATSC:CREST:MAX?", {"9.84"});
  Answer("READ:ATSC:CREST:CURRENT?", {"7.62", "7.62"});
  ASSERT_TRUE(setup.Measure(1, true));
  const Commands log = Only(Sent(), {"SENS:ATSC:MEAS C", "READ:ATSC:CRES"});
  EXPECT_EQ(log, (Commands{"SENS:ATSC:MEAS CCDF", "READ:ATSC:CRES:ACQ?", "READ:ATSC:CRES:ACQ?",
                           "READ:ATSC:CRES:ACQ?", "READ:ATSC:CREST:MARGIN?", "READ:ATSC:CREST:MAX?",
                           "READ:ATSC:CREST:CURRENT?"}));
  EXPECT_EQ(Cell(MP_CFMAR), "|2.5");
  EXPECT_EQ(Cell(MP_CFMAX), "|9.84");
  EXPECT_EQ(Cell(MP_CFCUR), "|7.62");

  // 100 at once: no wait. Never 100: "---" after a little over 120 s, the call goes on.
  Select({MP_CFCUR});
  Answer("READ:ATSC:CRES:ACQ?", {"100"});
  Mark();
  clock->ResetWaited();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Count(Sent(), "READ:ATSC:CRES:ACQ?"), 1u);
  EXPECT_EQ(GridOf(parent->grid, MP_CFCUR).front(), "|7.62|");  // the preparation shows the cell first

  Answer("READ:ATSC:CRES:ACQ?", std::deque<std::string>(300, "101"));
  Mark();
  double first = 0, last = 0;
  When("READ:ATSC:CRES:ACQ?", [&] {
    last = GetClock().Monotonic();
    if (first == 0) first = last;
  });
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_GE(last - first + 1 + kQuerySeconds, 120.0);
  EXPECT_LE(last - first, 122.0);
  EXPECT_EQ(Count(Sent(), "READ:ATSC:CREST:CURRENT?"), 0u);
  EXPECT_EQ(Cell(MP_CFCUR), "---|");
  EXPECT_EQ(Value(MP_STATUS), "Done");

  // An acquisition unreadable at every try ends the polls: its repeats, not the 120 s.
  Answer("READ:ATSC:CRES:ACQ?", std::deque<std::string>(300, "#?x!~"));
  Mark();
  clock->ResetWaited();
  EXPECT_FALSE(setup.Measure(1, true));
  EXPECT_EQ(Count(Sent(), "READ:ATSC:CRES:ACQ?"), 11u);
  EXPECT_LT(clock->Waited(), 60.0);
  EXPECT_EQ(Count(Sent(), "READ:ATSC:CREST:CURRENT?"), 0u);
  EXPECT_EQ(Cell(MP_CFCUR), "---|");
  EXPECT_EQ(Value(MP_STATUS), "Control Error");
}

TEST_F(CxMeasure, AnAcquisitionThatIsTheReceiversWordForNoValueEndsTheWaitAndIsSaid) {
  Connect();
  Select({MP_CFMAR});
  ExpectEveryNoValueEndsThePoll(
      script, setup, {"MeasureTdCrestFactorAqu", "READ:ATSC:CRES:ACQ?", "READ:ATSC:CREST:MARGIN?", MP_CFMAR}, MP_STATUS);
}

TEST_F(CxMeasure, TheCrestFactorsNeedTheReference) {
  Connect();
  setup.setReferenceSource(1);
  Select({MP_CFMAR, MP_CFMAX});
  setup.ResetMeasurement();
  Mark();
  // Locked in the wait, lost by the preparation's recheck.
  Answer("SENS:REF:UNL?", {"0", "1"});
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Count(Sent(), "READ:ATSC:CRES:ACQ?"), 0u);
  EXPECT_FALSE(StartsWithAny(Sent(), "SENS:ATSC:MEAS CCDF"));
  EXPECT_EQ(Cell(MP_CFMAR), "---|");
  EXPECT_EQ(Cell(MP_CFMAX), "---|");
}

TEST_F(CxMeasure, OnlyOneGhostCellSelectedClearsAllTenAndFillsThatOne) {
  Connect();
  Select({MP_IRA1, MP_IRD1, MP_IRA2, MP_IRD2, MP_IRA3, MP_IRD3, MP_IRA4, MP_IRD4, MP_IRA5, MP_IRD5});
  setup.ResetMeasurement();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_IRA1), "|-18.5");
  EXPECT_EQ(Cell(MP_IRD5), "|12.1");

  Select({MP_IRD4});
  Mark();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Only(Sent(), {"SENS:ATSC:MEAS E", "SENS:ATSC:EPAT", "READ:ATSC:EPAT"}),
            (Commands{"SENS:ATSC:MEAS EPAT", "SENS:ATSC:EPAT:RANG FULL", "SENS:ATSC:EPAT:NUMV ON",
                      "SENS:ATSC:EPAT:SCAL EP1", "READ:ATSC:EPATTERN:PEAK?"}));
  ASSERT_FALSE(parent->grid.empty());
  for (int16_t t = MP_IRA1; t <= MP_IRD5; ++t) EXPECT_EQ(Cell(t), t == MP_IRD4 ? "|-0.8" : "|") << t;
  // The preparation shows cell 45 first (still with its old text).
  size_t first = 0;
  while (first < parent->grid.size() && parent->grid[first].rfind("4", 0) != 0 &&
         parent->grid[first].rfind("3", 0) != 0)
    ++first;
  ASSERT_LT(first, parent->grid.size());
  EXPECT_EQ(parent->grid[first], "45:|-0.8|");

  // A blank fifth attenuation, then the equaliser off.
  Select({MP_IRA5, MP_IRD5});
  Answer("READ:ATSC:EPATTERN:PEAK?", {"-1,1,-2,2,-3,3,-4,4,,5,-6,6,-7,7,-8,8,-9,9,-10,10"});
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_IRA5), "---|");
  EXPECT_EQ(Cell(MP_IRD5), "|5");
  setup.Kor().setSpecFuncEqualizer(driver::cx::korEqualizerOff);
  Mark();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Count(Sent(), "READ:ATSC:EPATTERN:PEAK?"), 0u);
  EXPECT_EQ(Cell(MP_IRA5), "---|");
  EXPECT_EQ(Cell(MP_IRD5), "---|");
  EXPECT_EQ(Value(MP_STATUS), "Done");
}

TEST_F(CxMeasure, OnlyMerPercentSwitchesToParAndTouchesOnlyItsCell) {
  Connect();
  Select({MP_PHASJIT, MP_SNR, MP_MER, MP_MERPCT, MP_EVM, MP_PV, MP_PVAE, MP_PVSPR});
  setup.ResetMeasurement();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_PHASJIT), "|0.42");
  EXPECT_EQ(Cell(MP_PV), "|1.25");
  EXPECT_EQ(Cell(MP_PVSPR), "|11.32");

  Select({MP_MERPCT});
  Answer("READ:ATSC:MERP:RMS?", {"3.5"});
  Mark();
  clock->ResetWaited();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Only(Sent(), {"SENS:ATSC:MEAS P", "READ:ATSC:MER", "READ:ATSC:JITTER", "READ:ATSC:PVALUE"}),
            (Commands{"SENS:ATSC:MEAS PAR", "READ:ATSC:MERP:RMS?"}));
  EXPECT_EQ(GridOf(parent->grid, MP_MERPCT).front(), "|2.34|");  // shown before the switch
  EXPECT_EQ(Cell(MP_MERPCT), "|3.5");
  for (int16_t t : {MP_PHASJIT, MP_SNR, MP_MER, MP_EVM}) EXPECT_FALSE(Value(t).empty()) << t;
  for (int16_t t : {MP_PHASJIT, MP_SNR, MP_MER, MP_EVM}) EXPECT_TRUE(GridOf(parent->grid, t).empty()) << t;
  EXPECT_GE(clock->Waited(), 9.0);  // the driver's settling for korPAR

  // The carrier lost at the preparation: no switch, "---".
  Answer("READ:ATSC:DEM:LOCK?", {"1", "0"});
  Mark();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_FALSE(StartsWithAny(Sent(), "SENS:ATSC:MEAS PAR"));
  EXPECT_EQ(Cell(MP_MERPCT), "---|");
}

TEST_F(CxMeasure, ThePilotValueWithTheEqualiserFrozenFailsTheCall) {
  Connect();
  setup.Kor().setSpecFuncEqualizer(driver::cx::korEqualizerFreeze);
  Select({MP_PV, MP_PVAE});
  setup.ResetMeasurement();
  EXPECT_FALSE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_PV), "---|");
  EXPECT_EQ(Cell(MP_PVAE), "---|");
  EXPECT_EQ(Value(MP_STATUS), "Control Error");
}

TEST_F(CxMeasure, TheBerLoopShowsEachReadingUntilTheIntegrationIsComplete) {
  Connect();
  setup.setBerSamples(10);
  rx->setSetting("SENSE:ATSC:BER:INTEGRATION", "10");
  Select({MP_BRS, MP_ARS, MP_SER, MP_SES});
  setup.ResetMeasurement();
  Mark();
  Answer("READ:ATSC:BER:BRS?", {"2.1E-7 (3/10)", "1.9E-7 (10/10)"});
  Answer("READ:ATSC:BER:ARS?", {"<1.0E-9 (10/10)"});
  Answer("READ:ATSC:SEGMENT:ERROR?", {"17"});
  ASSERT_TRUE(setup.Measure(1, true));
  // Shown before it is cleared, the intermediate reading, the final one.
  EXPECT_EQ(GridOf(parent->grid, MP_BRS),
            (Commands{"||", "||", "|2.1E-7|(3/10)", "|2.1E-7|(3/10)", "|1.9E-7|(10/10)"}));
  EXPECT_EQ(Count(Sent(), "READ:ATSC:BER:BRS?"), 2u);
  EXPECT_EQ(Count(Sent(), "READ:ATSC:BER:ARS?"), 1u);  // complete at once: no intermediate cell
  // The qualifier stands once, in the prefix.
  EXPECT_EQ(GridOf(parent->grid, MP_ARS), (Commands{"||", "||", "<|1.0E-9|(10/10)"}));
  EXPECT_EQ(Cell(MP_SER), "|1.5E-06");
  EXPECT_EQ(setup.Result(rfPostfix, MP_SER, 1).front(), '(');  // as far as the BER timer let it come
  EXPECT_EQ(Cell(MP_SES), "|17");
  EXPECT_EQ(Value(MP_STATUS), "Done");

  // At the same frequency the receiver keeps integrating and is not reset.
  Mark();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Count(Sent(), "SENS:ATSC:BER:RES"), 0u);
  EXPECT_EQ(Count(Sent(), "READ:ATSC:BER:BRS?"), 1u);
  EXPECT_EQ(setup.Result(rfPostfix, MP_BRS, 1), "(10/10)");
}

TEST_F(CxMeasure, ABerCellShowsTheReceiversShortQualifierOnce) {
  Connect();
  setup.setBerSamples(10);
  Select({MP_BRS});
  setup.ResetMeasurement();
  Answer("READ:ATSC:BER:BRS?", {"UND 1.5E-6 (10/10)"});
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_BRS), "UNDER|1.5E-6");
}

TEST_F(CxMeasure, TheBerLoopEndsWithTheTimerAStopOrAReplyWithoutItsCount) {
  ScopedLocaleDecimal comma(",");
  Connect();
  setup.setBerSamples(10);
  Select({MP_BRS, MP_ARS});
  setup.ResetMeasurement();
  Mark();
  // Never complete: the BER timer of about 4.6 s bounds both types together.
  Answer("READ:ATSC:BER:BRS?", std::deque<std::string>(50, "2.1E-7 (3/10)"));
  Answer("READ:ATSC:BER:ARS?", std::deque<std::string>(50, "1.0E-9 (3/10)"));
  ASSERT_TRUE(setup.Measure(1, true));
  const size_t brs = Count(Sent(), "READ:ATSC:BER:BRS?");
  EXPECT_GE(brs, 3u);
  EXPECT_LE(brs, 5u);
  EXPECT_EQ(Count(Sent(), "READ:ATSC:BER:ARS?"), 1u);  // one reading and one wait after the timer
  EXPECT_EQ(Cell(MP_BRS), "|2,1E-7");
  EXPECT_EQ(setup.Result(rfPostfix, MP_BRS, 1), "(3/10)");

  // A reply without its count fails the call; the cell ends with "---".
  Answer("READ:ATSC:BER:BRS?", std::deque<std::string>(50, "2.1E-7"));
  Answer("READ:ATSC:BER:ARS?", {"---"});
  setup.mdblLastFrequency = -1;
  Mark();
  EXPECT_FALSE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_BRS), "---|");
  EXPECT_EQ(Cell(MP_ARS), "---|");
  EXPECT_EQ(Value(MP_STATUS), "Control Error");

  // A stop in the loop: the final cells "---".
  Answer("READ:ATSC:BER:BRS?", std::deque<std::string>(50, "2.1E-7 (3/10)"));
  When("READ:ATSC:BER:BRS?", [&] { run.Stop(); });
  Mark();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Count(Sent(), "READ:ATSC:BER:BRS?"), 1u);
  EXPECT_EQ(Cell(MP_BRS), "---|");
  EXPECT_EQ(Value(MP_STATUS), "Done");
  run.Reset();
}

TEST_F(CxMeasure, ARatioAnsweredWithTheReceiversWordForNoValueIsNoFigure) {
  Connect();
  setup.setBerSamples(10);
  Select({MP_BRS, MP_ARS, MP_SER});
  setup.ResetMeasurement();
  // The word with its count: no value, never a ratio of 0; the count stays beside a word
  // other than "---" (which is asked again as every reply that holds it).
  Answer("READ:ATSC:BER:BRS?", std::deque<std::string>(11, "--- (0/10)"));
  Answer("READ:ATSC:BER:ARS?", {"NORF (10/10)"});
  Answer("READ:ATSC:SEGMENT:ERROR:RATIO?", {"OVER (10/10)"});
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_BRS), "---|");
  EXPECT_EQ(setup.Result(rfPostfix, MP_BRS, 1), "");
  EXPECT_EQ(Cell(MP_ARS), "NORF|");
  EXPECT_EQ(setup.Result(rfPostfix, MP_ARS, 1), "(10/10)");
  EXPECT_EQ(Cell(MP_SER), "OVER|");
  EXPECT_EQ(setup.Result(rfPostfix, MP_SER, 1), "(10/10)");
  EXPECT_EQ(Value(MP_STATUS), "Done");

  // The segment error ratio without its count at every try: the channel fails, in words
  // that name the query and what came.
  for (const char* reply : {"NORF", "1.0E-3", "1.0E-3(10/10)#junk"}) {
    SCOPED_TRACE(reply);
    Select({MP_SER});
    setup.Kor().ForgetUnreadReplies();
    Answer("READ:ATSC:SEGMENT:ERROR:RATIO?", std::deque<std::string>(11, reply));
    EXPECT_FALSE(setup.Measure(1, true));
    EXPECT_EQ(Cell(MP_SER), "---|");
    EXPECT_EQ(Value(MP_STATUS), "Control Error");
    try {
      std::rethrow_exception(setup.LastFailure());
    } catch (const std::exception& e) {
      EXPECT_EQ(trasso::WhatHappened(e), std::string("Get MeasureSegErrRatio failed: The reply to "
                                                     "READ:ATSC:SEGMENT:ERROR:RATIO? could not be read: \"") +
                                             reply + "\"");
    }
  }
}

// An alarm report: monitoring, then the six alarms' durations and shares, then two counts.
std::string Report(const std::string& monitoring, const std::string& sync, const std::string& data) {
  return monitoring + ",0:0:0,0.0," + sync + ",0.0,0:0:0,0.0,0:0:0,0.0,0:0:0,0.0," + data + ",0.0,0,0";
}

TEST_F(CxMeasure, SyncAndDataErrorsAreTheShareOfTheMonitoringTimeBetweenTheSnapshots) {
  Connect();
  Select({MP_SY, MP_DE});
  setup.ResetMeasurement();
  Mark();
  Answer("READ:ATSC:ALAR:STAT?", {Report("0:0:5", "0:0:1", "0:0:2"), Report("0:0:25", "0:0:4", "0:0:2")});
  double measuring = 0, second = 0;
  When("READ:ATSC:ALAR:STAT?", [&] {
    (measuring == 0 ? measuring : second) = GetClock().Timer();
  });
  ASSERT_TRUE(setup.Measure(1, true));
  const Commands sent = Sent();
  EXPECT_EQ(Count(sent, "CONF:ALAR:RES"), 1u);
  EXPECT_LT(std::find(sent.begin(), sent.end(), "CONF:ALAR:RES"), std::find(sent.begin(), sent.end(), "READ:SIGN:RF?"));
  EXPECT_EQ(Cell(MP_SY), "|15.0");
  EXPECT_EQ(Cell(MP_DE), "|0.0");
  // Nothing else was measured: the second snapshot waited for the 10 s.
  EXPECT_GE(second - measuring, 10.0 - 1);

  // The stream never in sync: no wait, no second snapshot, 100.0.
  Answer("READ:ATSC:FEC:LOCK?", std::deque<std::string>(100, "0"));
  Mark();
  clock->ResetWaited();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Count(Sent(), "READ:ATSC:ALAR:STAT?"), 1u);
  EXPECT_EQ(Cell(MP_SY), "|100.0");
  EXPECT_EQ(Cell(MP_DE), "|100.0");
  Answer("READ:ATSC:FEC:LOCK?", {});

  // Only the data errors; a comma locale.
  ScopedLocaleDecimal comma(",");
  Select({MP_DE});
  Answer("READ:ATSC:ALAR:STAT?", {Report("0:0:5", "0:0:0", "0:0:0"), Report("0:0:25", "0:0:0", "0:0:3")});
  Mark();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Count(Sent(), "CONF:ALAR:RES"), 1u);
  EXPECT_EQ(Count(Sent(), "READ:ATSC:ALAR:STAT?"), 2u);
  EXPECT_EQ(GridOf(parent->grid, MP_DE).front(), "|100.0|");  // shown first with the last pass's text
  EXPECT_EQ(Cell(MP_DE), "|15,0");

  // An earlier error: both cells "---".
  Select({MP_RFLEV, MP_SY, MP_DE});
  port->FailOn("READ:RF:LEVEL?", FakePort::TimedOut());
  EXPECT_FALSE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_SY), "---|");
  EXPECT_EQ(Cell(MP_DE), "---|");
}

TEST_F(CxMeasure, AShareWithoutItsTimesIsNoShare) {
  // A time either report gave as the receiver's "---" (the monitoring time's opening the
  // report), a monitoring time that did not advance, and a time that went back: the share
  // that rests on it is "---", never a figure of 0, 100 or below 0; the other share and the
  // channel go on.
  struct Case {
    std::string first, second;
    const char* sync;
    const char* data;
  };
  const Case cases[] = {
      {Report("0:0:5", "0:0:1", "0:0:2"), Report("0:0:25", "---", "0:0:2"), "---|", "|0.0"},
      {Report("0:0:5", "---", "0:0:2"), Report("0:0:25", "0:0:4", "0:0:2"), "---|", "|0.0"},
      {Report("0:0:5", "0:0:1", "0:0:2"), Report("0:0:25", "0:0:4", " --- "), "|15.0", "---|"},
      {Report("---", "0:0:1", "0:0:2"), Report("0:0:25", "0:0:4", "0:0:2"), "---|", "---|"},
      {Report("0:0:5", "0:0:1", "0:0:2"), "\"" + Report("---", "0:0:4", "0:0:2") + "\"", "---|", "---|"},
      {Report("0:0:5", "0:0:1", "0:0:2"), Report("0:0:5", "0:0:1", "0:0:2"), "---|", "---|"},
      {Report("0:0:5", "0:0:0", "0:0:0"), Report("0:0:5", "0:0:0", "0:0:3"), "---|", "---|"},
      // Times that went back: the receiver's counters were reset between the reports.
      {Report("0:1:0", "0:0:9", "0:0:9"), Report("0:0:20", "0:0:2", "0:0:3"), "---|", "---|"},
      {Report("0:0:25", "0:0:1", "0:0:2"), Report("0:0:5", "0:0:1", "0:0:2"), "---|", "---|"},
      {Report("0:0:5", "0:0:4", "0:0:2"), Report("0:0:25", "0:0:1", "0:0:2"), "---|", "|0.0"},
  };
  Connect();
  Select({MP_SY, MP_DE});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + " then " + c.second);
    setup.ResetMeasurement();
    Mark();
    Answer("READ:ATSC:ALAR:STAT?", {c.first, c.second});
    ASSERT_TRUE(setup.Measure(1, true));
    EXPECT_EQ(Count(Sent(), "READ:ATSC:ALAR:STAT?"), 2u);  // each report read at its first try
    EXPECT_EQ(Cell(MP_SY), c.sync);
    EXPECT_EQ(Cell(MP_DE), c.data);
    EXPECT_EQ(Value(MP_STATUS), "Done");
  }
}

TEST_F(CxMeasure, TheTenSecondsOfTheAlarmWindowHoldAcrossMidnight) {
  clock->SetNow(46000 + (86400 - 14) / 86400.0);  // 23:59:46
  Connect();
  Select({MP_SY});
  setup.ResetMeasurement();
  double measuring = -1, second = -1;
  When("READ:ATSC:ALAR:STAT?", [&] {
    (measuring < 0 ? measuring : second) = GetClock().Monotonic();
  });
  ASSERT_TRUE(setup.Measure(1, true));
  ASSERT_GE(second, 0);
  EXPECT_GE(second - measuring, 9.0);
  EXPECT_LE(second - measuring, 11.0);
  EXPECT_LT(GetClock().Timer(), 3600);  // the call ended after midnight
  EXPECT_EQ(Cell(MP_SY), "|0.0");  // the simulator's clean channel on the test's clock
}

}  // namespace
}  // namespace vel::test

namespace vel::test {
namespace {

TEST(CxMeasureOnSimulator, AFullPassWithEveryTypeFillsEveryCellAndLeavesTheReceiverAsTheGroupsSay) {
  SimOverTcp sim;
  sim.rx.setClock([] { return GetClock().Monotonic(); });
  CxOnTheCleanChannel cx;
  MeasureSetup& setup = cx.setup;
  PrepareFullPass(setup, sim, MP_RFLEV, MP_LAST);

  ASSERT_TRUE(setup.Measure(1, true));
  ExpectEveryCellRead(setup, MP_RFLEV, MP_LAST);
  EXPECT_EQ(setup.Result(rfPrefix, MP_SYNC, 1), "OK");
  EXPECT_EQ(setup.Result(rfPostfix, MP_BRS, 1), "(10/10)");
  EXPECT_EQ(setup.Result(rfValue, MP_IRD5, 1), "12.1");
  EXPECT_EQ(setup.Result(rfValue, MP_SY, 1), "0.0");
  EXPECT_EQ(setup.Result(rfValue, MP_DE, 1), "0.0");
  // The shoulders' mode and span stay; the SAW filter is back at 6 MHz and the channel
  // counts as not tuned.
  EXPECT_EQ(sim.rx.Setting("SENS:ATSC:MEAS").value_or(""), "SP_2");
  EXPECT_EQ(setup.Kor().StatusSawFilterBW(), driver::cx::korSaw6MHz);
  EXPECT_DOUBLE_EQ(setup.mdblLastFrequency, -1);
  ASSERT_FALSE(cx.parent->bars.empty());
  EXPECT_EQ(cx.parent->bars.back(), 54);

  // The next pass tunes again and starts in korNORM.
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(setup.Result(rfValue, MP_STATUS, 1), "Done");
  setup.setOnline(false);
}

}  // namespace
}  // namespace vel::test
