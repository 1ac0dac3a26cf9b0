// IMeasure.Measure of the Bx setup against the simulator's Bx receiver on the virtual
// clock: the call-backs of one channel, a stop pending at entry and a driver error.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "process/Bx/clsSetup.h"
#include "sim/Receiver.h"
#include "tests/driver/DriverFixture.h"
#include "tests/process/CallLog.h"
#include "tests/process/ScriptedReceiver.h"

namespace vel::test {
namespace {

using namespace process::bx;
using Commands = std::vector<std::string>;

class BxMeasureSetup : public clsSetup {
 public:
  using clsSetup::mdblLastFrequency;
};

class BxMeasure : public DriverTest {
 protected:
  BxMeasure() {
    setup.setMode(vmDVBT);
    setup.setParent(parent);
    setup.setFrequency(1, 474);
    setup.setPriority(1, 1);
    setup.setMaxSettlingTime(10);
  }

  // A DVB-T receiver on-line; every query but the error-queue reads costs 0.25 s.
  void Connect() {
    sim::FamilyProfile p = sim::FamilyProfile::ForFamily("Bx");
    p.mode = "DVBT";
    script.Reset(std::move(p));
    script.everyCommand = [this](const std::string& command) {
      if (command != "SYST:ERR?") clock->Advance(0.25);
    };
    script.rx->setClock([] { return GetClock().Monotonic(); });
    setup.Kor();
    port = std::make_shared<FakePort>(script.Rule(), trasso::PortKind::Gpib);
    farm.Next("Trasso.clsGPIB", port);
    setup.setOnline(true);
    ASSERT_TRUE(setup.Online());
    setup.InstalledHardware();
    mark = port->calls().size();
  }
  Commands Sent() const {
    Commands out;
    const auto& calls = port->calls();
    for (size_t i = mark; i < calls.size(); ++i)
      if (calls[i].command && *calls[i].command != "SYST:ERR?") out.push_back(*calls[i].command);
    return out;
  }
  void Select(std::initializer_list<int16_t> types) {
    for (int16_t t = MP_RFLEV; t <= MP_LAST; ++t) setup.setParameter(MP_MEASURE, t, false);
    for (int16_t t : types) setup.setParameter(MP_MEASURE, t, true);
  }
  std::string Cell(int16_t type) { return setup.Result(rfPrefix, type, 1) + "|" + setup.Result(rfValue, type, 1); }
  static size_t Count(const Commands& sent, const std::string& head) {
    return static_cast<size_t>(
        std::count_if(sent.begin(), sent.end(), [&](const std::string& c) { return c.rfind(head, 0) == 0; }));
  }

  static constexpr std::initializer_list<int16_t> kLevelAndTps = {
      MP_RFLEV, MP_REF, MP_SYNC, MP_DATA, MP_FREQOFF, MP_BRO, MP_TPS_FFT, MP_TPS_GI, MP_TPS_QAM, MP_TPS_ALPHA,
      MP_TPS_CR, MP_TSBR};

  BxMeasureSetup setup;
  std::shared_ptr<CallLog<BxMeasureSetup, MP_STATUS>> parent =
      std::make_shared<CallLog<BxMeasureSetup, MP_STATUS>>(setup);
  ScriptedReceiver script;
  std::shared_ptr<FakePort> port;
  size_t mark = 0;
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
  Select(kLevelAndTps);
  setup.ResetMeasurement();
  run.Stop();

  EXPECT_TRUE(setup.Measure(1, true));
  run.Reset();
  EXPECT_TRUE(Sent().empty()) << Sent().front();
  EXPECT_EQ(parent->calls[1], "notify 474000000 1");
  EXPECT_EQ(setup.Result(rfValue, MP_STATUS, 1), "Done");
  EXPECT_FALSE(setup.Result(rfValue, MP_TIMESTAMP, 1).empty());
  EXPECT_TRUE(setup.Measured(1));
  for (int16_t t : {MP_REF, MP_SYNC, MP_DATA}) EXPECT_EQ(Cell(t), "UNSYNC|") << t;
  for (int16_t t : {MP_RFLEV, MP_FREQOFF, MP_BRO, MP_TPS_FFT, MP_TPS_GI, MP_TPS_QAM, MP_TPS_ALPHA, MP_TPS_CR, MP_TSBR})
    EXPECT_EQ(Cell(t), "---|") << t;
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

TEST_F(BxMeasure, TheCellsShowTheReceiversWordsAndTexts) {
  Connect();
  Select({MP_RFLEV, MP_TPS_GI});
  setup.ResetMeasurement();
  script.Answer("READ:DVBT:TPS:GUARD:INTERVAL?", {"1/8"});
  ASSERT_TRUE(setup.Measure(1, true));
  EXPECT_EQ(Cell(MP_TPS_GI), "|'1/8'");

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

}  // namespace
}  // namespace vel::test
