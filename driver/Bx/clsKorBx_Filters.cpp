// The input stage: SAW filter, channel bandwidth, the reference source's let and the high
// adjacent-channel-power setting. No copy is kept: every get asks the receiver.
#include "driver/Bx/clsKorBx.h"

#include "platform/trasso/Trasso.h"

namespace vel::driver::bx {
namespace {

using driver::PropertySpec;
using driver::Unrecognised;

// A receiver without the filter refuses the command with the transport's device error;
// the write counts as done, and the read-back (the measurement process's, the option
// probe's) tells whether the filter took.
const PropertySpec kStatusSawFilterBW{
    .name = "StatusSawFilterBW",
    .header = "SENSE:DVBT:FILTER:SAW ",
    .words = {{korSawOFF, "OFF"}, {korSaw6MHz, "MHZ6"}, {korSaw7MHz, "MHZ7"}, {korSaw8MHz, "MHZ8"}},
    .invalid = "Invalid property value (Filter Bandwidth = %v)",
    .succeedsOn = trasso::kErrDeviceError,
    .query = "SENSE:DVBT:FILTER:SAW?",
    .expect = "OFF,0,MHZ6,MHZ7,MHZ8",
    .replies = {{korSawOFF, "OFF"}, {korSawOFF, "0"}, {korSaw6MHz, "MHZ6"}, {korSaw7MHz, "MHZ7"},
                {korSaw8MHz, "MHZ8"}},
    .unknownNumber = kordrv::Raised(kordrvQueryFailed),
    .unknownText = "Device reported an invalid filter bandwidth ( %r )",
};

// The failures carry the receiver's name for the member. A bandwidth other than 6, 7 or
// 8 MHz has no word: it is refused before anything is sent (setStatusChannelBW), where
// the header alone would otherwise go out.
const PropertySpec kStatusChannelBW{
    .name = "ChannelFilterBW",
    .header = "SENS:DVBT:CHANNEL:BWIDTH ",
    .words = {{korCh6MHz, "MHZ6"}, {korCh7MHz, "MHZ7"}, {korCh8MHz, "MHZ8"}},
    .query = "SENSE:DVBT:CHANNEL:BWIDTH?",
    .expect = "MHZ6,MHZ7,MHZ8",
    .unknown = Unrecognised::Zero,
};

const PropertySpec kInputAttenHighAdjChanPower{
    .name = "InputAttenHighAdjChanPower",
    .header = "INPUT:DVBT:HIGH:ADJ:CHANNEL:POWER ",
    .words = {{korOff, "OFF"}, {korOn, "ON"}},
    .invalid = "InputAttenHighAdjChanPower value out of range",
    .query = "INPUT:DVBT:HIGH:ADJ:CHANNEL:POWER?",
    .expect = "OFF,0,ON,1",
    .replies = {{korOff, "OFF"}, {korOff, "0"}, {korOn, "ON"}, {korOn, "1"}},
    .unknown = Unrecognised::Zero,
};

}  // namespace

KorStatusSawFilterBWs clsKorBx::StatusSawFilterBW() {
  return static_cast<KorStatusSawFilterBWs>(GetWord(kStatusSawFilterBW));
}
void clsKorBx::setStatusSawFilterBW(KorStatusSawFilterBWs value) {
  Let(kStatusSawFilterBW, value, {.after = [&] { SignalPathChanged(); }});
}

KorStatusChannelBWs clsKorBx::StatusChannelBW() { return static_cast<KorStatusChannelBWs>(GetWord(kStatusChannelBW)); }
void clsKorBx::setStatusChannelBW(KorStatusChannelBWs value) {
  // Refused under the member's own name; the receiver's name is that of the failures.
  if (value != korCh6MHz && value != korCh7MHz && value != korCh8MHz)
    Raise("StatusChannelBW", kordrv::Raised(kordrvInvalidPropertyValue),
          "Invalid property value (StatusChannelBW = " + driver::GeneralNumberText(value) + ")");
  Let(kStatusChannelBW, value, {.after = [&] { SignalPathChanged(); }});
}

void clsKorBx::setSetup10MhzRef(KorReferenceSources value) {
  KorFamilyDriver::setSetup10MhzRef(value);
  SignalPathChanged();
}

KorSwitchStates clsKorBx::InputAttenHighAdjChanPower() {
  return static_cast<KorSwitchStates>(GetWord(kInputAttenHighAdjChanPower));
}
void clsKorBx::setInputAttenHighAdjChanPower(KorSwitchStates value) { Let(kInputAttenHighAdjChanPower, value); }

}  // namespace vel::driver::bx
