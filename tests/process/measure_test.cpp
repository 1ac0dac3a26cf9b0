// IMeasure.Measure of the Cx setup: one channel tuned, the settling and lock waits, the
// level, offset and bitrate cells, and the error rule of the call.
//
// The setup talks to its own clsKorCx over a fake port that answers from the simulator's
// receiver model. Every transfer but the error-queue reads moves the virtual clock on by 0.25 s, so that the lock
// waits, which poll without pausing, spend settling time as they would on the wire.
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
#include "tests/driver/DriverFixture.h"
#include "tests/process/ScriptedReceiver.h"

namespace vel::test {
namespace {

using trasso::PortKind;
using process::cx::clsSetup;
using namespace process::cx;
using Commands = std::vector<std::string>;

constexpr double kQuerySeconds = 0.25;

class MeasureSetup : public clsSetup {
 public:
  using clsSetup::mdblLastFrequency;
};

// The call-backs as lines; a whole-row grid update notes the status cell it shows.
class Recorder : public ICallBack {
 public:
  explicit Recorder(MeasureSetup& setup) : mSetup(setup) {}
  void SetStatusText(const std::string& strStatus) override { calls.push_back("status " + strStatus); }
  void SetProgressBar(double dValue, const std::optional<Variant>& vMax) override {
    bars.push_back(dValue);
    if (vMax) calls.push_back("bar max " + vMax->ToString());
  }
  int32_t ErrInfo(const std::string&, bool) override { return 6; }
  void UpdateGrid(int32_t lIndex, int16_t intParameter) override {
    if (intParameter == -1) shown.push_back(mSetup.Result(rfValue, MP_STATUS, lIndex));
  }
  void Notify(double dblFrequency, const Variant& varData) override {
    calls.push_back("notify " + Variant(dblFrequency).ToString() + " " + varData.ToString());
  }

  std::vector<std::string> calls;
  std::vector<double> bars;
  std::vector<std::string> shown;  // the status cell at each whole-row update

 private:
  MeasureSetup& mSetup;
};

// Option bits of "READ:INFO:DATA?".
constexpr uint32_t kP8 = 0x1, kEamod = 0x2, kRb = 0x4, kS7 = 0x4000, kExtRef = 0x2000000;

size_t Count(const Commands& sent, const std::string& command) {
  return static_cast<size_t>(std::count(sent.begin(), sent.end(), command));
}
bool StartsWithAny(const Commands& sent, const std::string& head) {
  return std::any_of(sent.begin(), sent.end(), [&](const std::string& c) { return c.rfind(head, 0) == 0; });
}

class CxMeasure : public DriverTest {
 protected:
  CxMeasure() {
    setup.setParent(parent);
    setup.setFrequency(1, 473.25);
    setup.setSymbolRate(1, 10.7622378);
    setup.setMaxSettlingTime(10);
  }

  void Connect(uint32_t mask = kP8 | kEamod | kRb | kS7 | kExtRef) {
    sim::FamilyProfile p = sim::FamilyProfile::ForFamily("Cx");
    p.optionMask = mask;
    p.sawFilters = {6, 8};
    script.Reset(std::move(p));
    script.everyCommand = [this](const std::string& command) {
      if (command != "SYST:ERR?") clock->Advance(kQuerySeconds);
    };
    if (setup.Online()) setup.setOnline(false);
    setup.Kor();
    port = std::make_shared<FakePort>(script.Rule(), PortKind::Gpib);
    farm.Next("Trasso.clsGPIB", port);
    setup.setOnline(true);
    ASSERT_TRUE(setup.Online());
    setup.InstalledHardware();
    mark = port->calls().size();
  }

  // Queries and commands since the last Mark, without the error-queue reads.
  Commands Sent() const {
    Commands out;
    const auto& calls = port->calls();
    for (size_t i = mark; i < calls.size(); ++i)
      if (calls[i].command && *calls[i].command != "SYST:ERR?") out.push_back(*calls[i].command);
    return out;
  }
  void Mark() {
    mark = port->calls().size();
    parent->calls.clear();
    parent->bars.clear();
    parent->shown.clear();
  }

  void Answer(const std::string& command, std::deque<std::string> replies) { script.Answer(command, std::move(replies)); }
  void When(const std::string& command, std::function<void()> action) { script.When(command, std::move(action)); }

  std::string Prefix(int16_t type) { return setup.Result(rfPrefix, type, 1); }
  std::string Value(int16_t type) { return setup.Result(rfValue, type, 1); }
  // Prefix and value of a cell, joined by "|".
  std::string Cell(int16_t type) { return Prefix(type) + "|" + Value(type); }

  // Only these measured types are selected.
  void Select(std::initializer_list<int16_t> types) {
    for (int16_t t = MP_RFLEV; t <= MP_LAST; ++t) setup.setParameter(MP_MEASURE, t, false);
    for (int16_t t : types) setup.setParameter(MP_MEASURE, t, true);
  }

  MeasureSetup setup;
  std::shared_ptr<Recorder> parent = std::make_shared<Recorder>(setup);
  ScriptedReceiver script;
  std::unique_ptr<sim::Receiver>& rx = script.rx;
  std::shared_ptr<FakePort> port;
  size_t mark = 0;

};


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
  for (int16_t t : {MP_REF, MP_SYNC, MP_DATA}) EXPECT_EQ(Cell(t), "UNSYNC|") << t;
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
  EXPECT_EQ(Cell(MP_SYNC), "UNSYNC|");
  EXPECT_EQ(Cell(MP_TSBR), "---|");
  EXPECT_EQ(Value(MP_STATUS), "Control Error");
  // The channel counts as tuned: the next call at it does not retune.
  EXPECT_DOUBLE_EQ(setup.mdblLastFrequency, 473.25);
}

TEST_F(CxMeasure, TheLevelCellKeepsOnlyTheReceiversWordsAndThePilotOffsetIsTheMeanOfTen) {
  Connect();
  Select({MP_RFLEV, MP_FREQOFF});
  setup.ResetMeasurement();
  struct Row {
    std::string reply;
    std::string cell;
  } rows[] = {{"UNDER", "UNDER|"}, {"OVER", "OVER|"}, {"<-20.5 (dBm)", "|-20.5"}};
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
