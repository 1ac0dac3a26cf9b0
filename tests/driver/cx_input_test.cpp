// clsKorCx against the scripted port: the adjacent-channel filter of its input, which is
// the family's own.
#include <gtest/gtest.h>

#include <string>

#include "tests/driver/CxSettingsFixture.h"

namespace vel::test {
namespace {

using namespace vel::driver::cx;

using CxInput = CxSettings;

// The shared input, attenuation, reference, level-unit, clock, reset and screen-shot
// members run for every family in tests/family/driver/shared_input_test.cpp.

TEST_F(CxInput, HighAdjacentChannelPowerFilter) {
  Use(Wire().cmd("INPUT:ATSC:HIGH:ADJ:CHANNEL:POWER ON").cmd("INPUT:ATSC:HIGH:ADJ:CHANNEL:POWER OFF"));
  driver.setInputAttenHighAdjChanPower(korOn);
  driver.setInputAttenHighAdjChanPower(korOff);
  EXPECT_TRUE(port->done());
  for (int value : {2, -1}) {
    ExpectRaises([&] { driver.setInputAttenHighAdjChanPower(static_cast<KorSwitchStates>(value)); }, kInvalid,
                 "clsKorCx.InputAttenHighAdjChanPower", "InputAttenHighAdjChanPower value out of range");
  }
  const std::pair<const char*, KorSwitchStates> replies[] = {
      {"0", korOff}, {"OFF", korOff}, {"1", korOn}, {"ON", korOn}, {"\"ON\"", korOn},
  };
  for (const auto& [reply, state] : replies) {
    SCOPED_TRACE(reply);
    Use(Wire().ask("INPUT:ATSC:HIGH:ADJ:CHANNEL:POWER?", reply));
    EXPECT_EQ(driver.InputAttenHighAdjChanPower(), state);
    EXPECT_TRUE(port->done());
  }
  // A word with more after it is asked again; at every try it reads as off, and the read says
  // what came.
  Use(Wire().ask("INPUT:ATSC:HIGH:ADJ:CHANNEL:POWER?", "ONE").ask("INPUT:ATSC:HIGH:ADJ:CHANNEL:POWER?", "1"));
  EXPECT_EQ(driver.InputAttenHighAdjChanPower(), korOn);
  UseRule(Always("10"));
  EXPECT_EQ(driver.InputAttenHighAdjChanPower(), korOff);
  EXPECT_EQ(Sent(*port, "INPUT:ATSC:HIGH:ADJ:CHANNEL:POWER?"), 11);
  EXPECT_EQ(ReadPastSaid(driver), std::vector<std::string>{ReadPastLine(
                                      "InputAttenHighAdjChanPower", "INPUT:ATSC:HIGH:ADJ:CHANNEL:POWER?", "10")});
  run.Stop();
  UseRule(Always("ON"));
  EXPECT_EQ(driver.InputAttenHighAdjChanPower(), korOff);
}

}  // namespace
}  // namespace vel::test
