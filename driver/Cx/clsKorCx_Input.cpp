// The high adjacent-channel-power filter at the ATSC input. No copy is kept: every get
// asks the receiver.
#include "driver/Cx/clsKorCx.h"

namespace vel::driver::cx {
namespace {

using driver::PropertySpec;
using driver::Unrecognised;

const PropertySpec kInputAttenHighAdjChanPower{
    .name = "InputAttenHighAdjChanPower",
    .header = "INPUT:ATSC:HIGH:ADJ:CHANNEL:POWER ",
    .words = {{korOff, "OFF"}, {korOn, "ON"}},
    .invalid = "InputAttenHighAdjChanPower value out of range",
    .query = "INPUT:ATSC:HIGH:ADJ:CHANNEL:POWER?",
    .expect = "0,OFF,1,ON",
    .replies = {{korOff, "0"}, {korOff, "OFF"}, {korOn, "1"}, {korOn, "ON"}},
    // Any other state reads as off.
    .unknown = Unrecognised::Zero,
};

}  // namespace

KorSwitchStates clsKorCx::InputAttenHighAdjChanPower() {
  return static_cast<KorSwitchStates>(GetWord(kInputAttenHighAdjChanPower));
}
void clsKorCx::setInputAttenHighAdjChanPower(KorSwitchStates value) { Let(kInputAttenHighAdjChanPower, value); }

}  // namespace vel::driver::cx
