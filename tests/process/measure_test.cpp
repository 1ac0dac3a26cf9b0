// IMeasure.Measure of the Cx setup: one channel tuned, the settling and lock waits, the
// level, offset and bitrate cells, and the error rule of the call (MeasureFixture.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/Locale.h"
#include "process/Cx/clsSetup.h"
#include "sim/Receiver.h"
#include "tests/process/MeasureFixture.h"

namespace vel::test {
namespace {

using Commands = std::vector<std::string>;
constexpr double kQuerySeconds = CxMeasure::kQuerySeconds;

TEST_F(CxMeasure, ANewFrequencyIsTunedAndEveryLockAwaitedThenTheSameFrequencyIsNotRetuned) {
  Connect();
  setup.setReferenceSource(1);  // external, and the receiver has EXTREF
  Select({MP_RFLEV, MP_FREQOFF, MP_SRO, MP_TSBR, MP_REF, MP_SYNC, MP_DATA});
  setup.ResetMeasurement();
  Mark();

  ASSERT_TRUE(setup.Measure(1, true));
  Commands sent = Sent();
  ASSERT_GE(sent.size(), 8u);
  EXPECT_EQ(sent[0].rfind("SENS:ATSC:FREQUENCY:PILOT", 0), 0u) << sent[0];
  EXPECT_EQ(sent[1].rfind("SENSE:ATSC:SYMBOLRATE:VALUE ", 0), 0u) << sent[1];
  EXPECT_EQ(Count(sent, "SENS:ATSC:BER:RES"), 1u);
  // The waits in their order, each reached at its first reading.
  auto at = [&](const std::string& q) { return std::find(sent.begin(), sent.end(), q) - sent.begin(); };
  EXPECT_LT(at("SENS:ATSC:BER:RES"), at("READ:SIGN:RF?"));
  EXPECT_LT(at("READ:SIGN:RF?"), at("SENS:REF:UNL?"));
  EXPECT_LT(at("SENS:REF:UNL?"), at("READ:ATSC:DEM:LOCK?"));
  EXPECT_LT(at("READ:ATSC:DEM:LOCK?"), at("READ:ATSC:FEC:LOCK?"));

  EXPECT_EQ(parent->calls.front(), "status Synchronising at 473.25 MHz");
  EXPECT_EQ(parent->calls[1], "notify 473250000 10762237.8");
  EXPECT_EQ(parent->calls[2], "bar max 54");
  EXPECT_EQ(parent->calls.back(), "status Measuring at 473.25 MHz");
  EXPECT_EQ(parent->shown, (Commands{"Synchronising", "Measuring"}));
  ASSERT_EQ(parent->bars.size(), 54u);  // 0, then 53 stop points, the shoulders' counting 2
  EXPECT_EQ(parent->bars.back(), 54);

  EXPECT_EQ(Value(MP_STATUS), "Done");
  EXPECT_FALSE(Value(MP_TIMESTAMP).empty());
  EXPECT_TRUE(setup.Measured(1));
  EXPECT_EQ(Cell(MP_REF), "OK|");
  EXPECT_EQ(Cell(MP_SYNC), "OK|");
  EXPECT_EQ(Cell(MP_DATA), "OK|");
  EXPECT_EQ(Cell(MP_TSBR), "|19.392658");
  EXPECT_EQ(Prefix(MP_RFLEV), "");
  EXPECT_FALSE(Value(MP_RFLEV).empty());
  EXPECT_FALSE(Value(MP_FREQOFF).empty());
  EXPECT_DOUBLE_EQ(setup.mdblLastFrequency, 473.25);

  // The same frequency again: the symbol rate only, no BER reset.
  Mark();
  ASSERT_TRUE(setup.Measure(1, true));
  sent = Sent();
  EXPECT_FALSE(StartsWithAny(sent, "SENS:ATSC:FREQUENCY:PILOT"));
  EXPECT_EQ(Count(sent, "SENS:ATSC:BER:RES"), 0u);
  EXPECT_TRUE(StartsWithAny(sent, "SENSE:ATSC:SYMBOLRATE:VALUE "));

  // After the receiver's reset the last frequency is -1: the channel is tuned again.
  setup.mdblLastFrequency = -1;
  Mark();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_TRUE(StartsWithAny(Sent(), "SENS:ATSC:FREQUENCY:PILOT"));
  EXPECT_EQ(Count(Sent(), "SENS:ATSC:BER:RES"), 1u);
}

TEST_F(CxMeasure, TheReferenceIsAwaitedOnlyWithAnExternalReferenceOnAReceiverWithExtRef) {
  struct Row {
    uint32_t mask;
    int32_t source;
    bool asked;
  } rows[] = {{kP8 | kExtRef, 1, true}, {kP8 | kExtRef, 0, false}, {kP8, 1, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "mask " << row.mask << " source " << row.source);
    Connect(row.mask);
    setup.setReferenceSource(row.source);
    Select({MP_REF});
    setup.ResetMeasurement();
    Mark();
    // An unlocked reference, when it is asked about.
    Answer("SENS:REF:UNL?", std::deque<std::string>(200, "1"));
    ASSERT_TRUE(setup.Measure(1, true));
    EXPECT_EQ(Count(Sent(), "SENS:REF:UNL?") > 0, row.asked);
    EXPECT_EQ(Prefix(MP_REF), row.asked ? "UNSYNC" : "OK");
    Answer("SENS:REF:UNL?", {});
  }
}

TEST_F(CxMeasure, AllLockWaitsShareOneSettlingTime) {
  Connect();
  Select({MP_RFLEV, MP_FREQOFF, MP_SRO, MP_TSBR, MP_REF, MP_SYNC, MP_DATA});
  setup.ResetMeasurement();
  Mark();
  // The RF signal comes after 6 s of the 10; the carrier loop never locks.
  Answer("READ:SIGN:RF?", std::deque<std::string>(24, "NORF"));
  Answer("READ:ATSC:DEM:LOCK?", std::deque<std::string>(200, "0"));
  double waitStart = 0, waitEnd = 0;
  When("READ:SIGN:RF?", [&] {
    if (waitStart == 0) waitStart = GetClock().Timer();
  });
  When("READ:ATSC:DEM:LOCK?", [&] { waitEnd = GetClock().Timer(); });

  ASSERT_TRUE(setup.Measure(1, true));
  // The carrier wait ended with the settling time begun before the first wait.
  EXPECT_LE(waitEnd - waitStart, 10.0 + 2 * kQuerySeconds);
  EXPECT_GE(waitEnd - waitStart, 10.0 - 2 * kQuerySeconds);
  EXPECT_EQ(parent->shown, (Commands{"Synchronising", "Carrier Lock?", "Measuring"}));
  EXPECT_EQ(Count(Sent(), "READ:ATSC:FEC:LOCK?"), 0u);  // the word was not 7
  EXPECT_EQ(Value(MP_STATUS), "Done");
  EXPECT_EQ(Cell(MP_REF), "OK|");
  EXPECT_EQ(Cell(MP_SYNC), "UNSYNC|");
  EXPECT_EQ(Cell(MP_DATA), "UNSYNC|");
  EXPECT_EQ(Cell(MP_FREQOFF), "---|");
  EXPECT_EQ(Cell(MP_SRO), "---|");
  EXPECT_EQ(Cell(MP_TSBR), "---|");
  EXPECT_EQ(Count(Sent(), "READ:ATSC:FREQ:OFFSET?"), 0u);
  // The signal found late by the wait is there for the level.
  EXPECT_FALSE(Value(MP_RFLEV).empty());
}

TEST_F(CxMeasure, ALockLostWhileMeasuringIsIntermittentAndSkipsTheGroupsThatNeedIt) {
  Connect();
  Select({MP_RFLEV, MP_FREQOFF, MP_SRO, MP_TSBR, MP_REF, MP_SYNC, MP_DATA});
  setup.ResetMeasurement();
  Mark();
  // Locked for the wait, lost at the first recheck (the RF level's).
  Answer("READ:ATSC:DEM:LOCK?", {"1", "0"});
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_SYNC), "INTERMITTENT|");  // "UNSYNC" at the first pass, after the loss
  EXPECT_EQ(Cell(MP_REF), "OK|");
  EXPECT_EQ(Cell(MP_DATA), "OK|");
  EXPECT_EQ(Cell(MP_FREQOFF), "---|");
  EXPECT_EQ(Cell(MP_SRO), "---|");
  EXPECT_EQ(Cell(MP_TSBR), "|19.392658");  // the transport stream held
  // A lost state is not asked about again within the call.
  EXPECT_EQ(Count(Sent(), "READ:ATSC:DEM:LOCK?"), 2u);
  EXPECT_EQ(Value(MP_STATUS), "Done");
}

TEST_F(CxMeasure, AStopWhileSynchronisingMarksEveryLaterCellAndReturnsTrue) {
  Connect();
  Select({MP_RFLEV, MP_FREQOFF, MP_SRO, MP_TSBR, MP_REF, MP_SYNC, MP_DATA});
  setup.ResetMeasurement();
  Mark();
  When("READ:SIGN:RF?", [&] { run.Stop(); });
  EXPECT_TRUE(setup.Measure(1, true));
  const Commands sent = Sent();
  EXPECT_EQ(Count(sent, "READ:SIGN:RF?"), 1u);
  EXPECT_EQ(Count(sent, "READ:ATSC:DEM:LOCK?"), 0u);
  EXPECT_EQ(Count(sent, "READ:RF:LEVEL?"), 0u);
  EXPECT_EQ(Count(sent, "READ:ATSC:TS:BITRATE?"), 0u);
  for (int16_t t : {MP_RFLEV, MP_FREQOFF, MP_SRO, MP_TSBR}) EXPECT_EQ(Cell(t), "---|") << t;
  for (int16_t t : {MP_REF, MP_SYNC, MP_DATA}) EXPECT_EQ(Cell(t), "UNSYNC|") << t;
  EXPECT_EQ(Value(MP_STATUS), "Done");
  EXPECT_TRUE(setup.Measured(1));
  EXPECT_EQ(parent->calls.back(), "status Measuring at 473.25 MHz");
  run.Reset();
}

TEST_F(CxMeasure, AStopWhileMeasuringKeepsTheCellsMeasuredSoFarAndFillsTheBar) {
  Connect();
  Select({MP_RFLEV, MP_FREQOFF, MP_SRO, MP_TSBR, MP_REF, MP_SYNC, MP_DATA});
  setup.ResetMeasurement();
  Mark();
  When("READ:RF:LEVEL?", [&] { run.Stop(); });
  EXPECT_TRUE(setup.Measure(1, true));
  // The level read was under way; the getters then give up, every later cell is marked.
  EXPECT_EQ(Cell(MP_REF), "UNSYNC|");
  for (int16_t t : {MP_FREQOFF, MP_SRO, MP_TSBR}) EXPECT_EQ(Cell(t), "---|") << t;
  EXPECT_EQ(Count(Sent(), "READ:ATSC:FREQ:OFFSET?"), 0u);
  EXPECT_EQ(Value(MP_STATUS), "Done");
  EXPECT_EQ(parent->bars.back(), 54);
  run.Reset();
}

TEST_F(CxMeasure, ADriverErrorMarksTheStatusWordAndTheCallReturnsFalse) {
  Connect();
  Select({MP_RFLEV, MP_FREQOFF, MP_SRO, MP_TSBR, MP_REF, MP_SYNC, MP_DATA});
  setup.ResetMeasurement();
  Mark();
  port->FailOn("READ:RF:LEVEL?", FakePort::TimedOut());
  EXPECT_FALSE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_RFLEV), "---|");
  // The locks the receiver reported before the failure keep their word.
  for (int16_t t : {MP_REF, MP_SYNC, MP_DATA}) EXPECT_EQ(Cell(t), "OK|") << t;
  for (int16_t t : {MP_FREQOFF, MP_SRO, MP_TSBR}) EXPECT_EQ(Cell(t), "---|") << t;
  EXPECT_EQ(Value(MP_STATUS), "Control Error");
  EXPECT_TRUE(setup.Measured(1));
  EXPECT_EQ(parent->bars.back(), 54);
}

TEST_F(CxMeasure, AnErrorWhileSynchronisingSkipsTheRestOfTheTuningAndTheWaits) {
  Connect();
  Select({MP_TSBR, MP_SYNC});
  setup.ResetMeasurement();
  Mark();
  port->FailOn("SENSE:ATSC:SYMBOLRATE:VALUE  10762237.8", FakePort::TimedOut());
  EXPECT_FALSE(setup.Measure(1, true));
  const Commands sent = Sent();
  EXPECT_EQ(Count(sent, "SENS:ATSC:BER:RES"), 0u);
  EXPECT_EQ(Count(sent, "READ:SIGN:RF?"), 0u);
  // No lock was waited for: the state is as unmeasured as the rest.
  EXPECT_EQ(Cell(MP_SYNC), "---|");
  EXPECT_EQ(Cell(MP_TSBR), "---|");
  EXPECT_EQ(Value(MP_STATUS), "Control Error");
  // The channel counts as tuned: the next call at it does not retune.
  EXPECT_DOUBLE_EQ(setup.mdblLastFrequency, 473.25);
}

TEST_F(CxMeasure, TheLevelCellKeepsTheReceiversWordAndNoNumberItDidNotSendAndThePilotOffsetIsTheMeanOfTen) {
  Connect();
  Select({MP_RFLEV, MP_FREQOFF});
  setup.ResetMeasurement();
  struct Row {
    std::string reply;
    std::string cell;
  } rows[] = {{"UNDER", "UNDER|"},           {"OVER", "OVER|"},         {"NORF", "NORF|"},
              {"UND", "UNDER|"},             {"UNDER-55.0", "UNDER|-55"}, {"<-20.5 (dBm)", "<|-20.5"},
              {"*-30.25", "*|-30.25"},       {"-40.5", "|-40.5"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reply);
    Answer("READ:RF:LEVEL?", {row.reply});
    ASSERT_TRUE(setup.Measure(1, true));
    EXPECT_EQ(Cell(MP_RFLEV), row.cell);
  }

  Answer("READ:ATSC:FREQ:OFFSET?", {"1.0", "2.0", "3.0", "4.0", "5.0", "6.0", "7.0", "8.0", "9.0", "10.0"});
  clock->ResetWaited();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_FREQOFF), "|5.5");
  EXPECT_GE(clock->Waited(), 10.0);  // a second before each reading

  // The receiver's word with no number ends the ten readings and stands alone in any value
  // cell; with a number after it the number stays.
  Select({MP_FREQOFF, MP_SRO});
  Answer("READ:ATSC:FREQ:OFFSET?", {"1.0", "OVER"});
  Answer("READ:ATSC:SYMBOL:OFFSET?", {"OVER"});
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_FREQOFF), "OVER|");
  EXPECT_EQ(Cell(MP_SRO), "OVER|");
  Answer("READ:ATSC:SYMBOL:OFFSET?", {"UNDER-2.5"});
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_SRO), "UNDER|-2.5");
}

TEST_F(CxMeasure, ARowOutsideTheListFailsTheCallWithoutRaising) {
  Connect();
  setup.ResetMeasurement();
  Mark();
  bool result = true;
  EXPECT_NO_THROW(result = setup.Measure(5, true));
  EXPECT_FALSE(result);
  EXPECT_EQ(Value(MP_STATUS), "Un-measured");  // row 1 untouched
  EXPECT_FALSE(StartsWithAny(Sent(), "SENS"));    // nothing tuned
  EXPECT_DOUBLE_EQ(setup.mdblLastFrequency, 0);
}

TEST_F(CxMeasure, WithNothingSelectedTheCallStillTunesWaitsAndFillsTheBar) {
  Connect();
  Select({});
  setup.ResetMeasurement();
  Mark();
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Count(Sent(), "READ:ATSC:FEC:LOCK?"), 1u);
  EXPECT_EQ(Count(Sent(), "READ:RF:LEVEL?"), 0u);
  EXPECT_EQ(parent->bars.size(), 54u);
  EXPECT_EQ(parent->bars.back(), 54);
  EXPECT_EQ(Value(MP_STATUS), "Done");
  EXPECT_EQ(Cell(MP_RFLEV), "|");
}

TEST_F(CxMeasure, ASignalTheWaitsMissedIsMeasuredWhenItHasComeByTheLevelStep) {
  Connect();
  Select({MP_RFLEV, MP_SYNC});
  setup.ResetMeasurement();
  Mark();
  // No signal for the whole settling time (40 readings of 0.25 s), then there.
  Answer("READ:SIGN:RF?", std::deque<std::string>(41, "NORF"));
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(parent->shown, (Commands{"Synchronising", "RF Signal?", "Measuring"}));
  EXPECT_EQ(Count(Sent(), "READ:ATSC:DEM:LOCK?"), 0u);
  EXPECT_EQ(Prefix(MP_RFLEV), "");
  EXPECT_FALSE(Value(MP_RFLEV).empty());
  EXPECT_EQ(Cell(MP_SYNC), "UNSYNC|");
  EXPECT_EQ(Value(MP_STATUS), "Done");

  // Still no signal at the level step: the receiver's word alone.
  Answer("READ:SIGN:RF?", std::deque<std::string>(60, "NORF"));
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_RFLEV), "NORF|");
  EXPECT_EQ(Count(Sent(), "READ:RF:LEVEL?"), 1u);  // only the first call's
}

TEST_F(CxMeasure, AStopAfterALostLockLeavesTheLockCellAsTheFirstPassWroteIt) {
  Connect();
  Select({MP_RFLEV, MP_SYNC, MP_TSBR});
  setup.ResetMeasurement();
  Mark();
  Answer("READ:ATSC:DEM:LOCK?", {"1", "0"});
  When("READ:ATSC:TS:BITRATE?", [&] { run.Stop(); });
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_SYNC), "UNSYNC|");
  EXPECT_EQ(Cell(MP_TSBR), "---|");
  EXPECT_EQ(Value(MP_STATUS), "Done");
  run.Reset();
}

TEST_F(CxMeasure, UnderACommaLocaleTheTextsAndTheMeanUseTheUsersDecimalCharacter) {
  ScopedLocaleDecimal comma(",");
  Connect();
  Select({MP_FREQOFF});
  setup.ResetMeasurement();
  Mark();
  Answer("READ:ATSC:FREQ:OFFSET?", {"1.5", "1.5", "1.5", "1.5", "1.5", "1.5", "1.5", "1.5", "1.5", "2.5"});
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(parent->calls.front(), "status Synchronising at 473,25 MHz");
  EXPECT_EQ(Cell(MP_FREQOFF), "|1,6");  // the readings are summed as numbers, not as texts
}

}  // namespace
}  // namespace vel::test
