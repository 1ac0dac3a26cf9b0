// The input stage: SAW filter, channel bandwidth, reference source, receiver attenuator
// and the high adjacent-channel-power setting. No copy is kept: every get asks the
// receiver.
#include "driver/Bx/clsKorBx.h"

#include "platform/runtime/Runtime.h"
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

const PropertySpec kSetup10MhzRef{
    .name = "Setup10MhzRef",
    .header = "SENS:REF ",
    .words = {{korInternal, "INT"}, {korExternal, "EXT"}},
    .invalid = "Invalid Property Value",
};

// "AUTO ON" alone, or "AUTO OFF" and then the value: see setInputAttenuation_Receiver.
const PropertySpec kInputAttenuationReceiver{
    .name = "InputAttenuation_Receiver",
    .query = "INPUT:ATTENUATION:AUTO?",
    .expect = "1,ON,0,OFF",
    .replies = {{1, "1"}, {1, "ON"}, {0, "0"}, {0, "OFF"}},
    .unknownText = "Device reported an unrecognised attenuator setting (%r)",
};

// The attenuator's value once automatic is off: a 5 dB step from 0 to 55.
const PropertySpec kInputAttenuationReceiverValue{
    .name = "InputAttenuation_Receiver",
    .query = "INPUT:ATTENUATION?",
    .expect = "55,50,45,40,35,30,25,20,15,10,5,0",
    .conversion = driver::Conversion::StrictNumber,
    // The prefix was preset once, by the automatic state's read.
    .presetPrefix = false,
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
  Let(kStatusSawFilterBW, value, {.after = [&] { mblnImpulseResponseValid = false; }});
}

KorStatusChannelBWs clsKorBx::StatusChannelBW() { return static_cast<KorStatusChannelBWs>(GetWord(kStatusChannelBW)); }
void clsKorBx::setStatusChannelBW(KorStatusChannelBWs value) {
  // Refused under the member's own name; the receiver's name is that of the failures.
  if (value != korCh6MHz && value != korCh7MHz && value != korCh8MHz)
    Raise("StatusChannelBW", kordrv::Raised(kordrvInvalidPropertyValue),
          "Invalid property value (StatusChannelBW = " + driver::GeneralNumberText(value) + ")");
  Let(kStatusChannelBW, value, {.after = [&] { mblnImpulseResponseValid = false; }});
}

void clsKorBx::setSetup10MhzRef(KorReferenceSources value) {
  Let(kSetup10MhzRef, value, {.after = [&] { mblnImpulseResponseValid = false; }});
}

// Runs on any input route: the attenuator is set whether or not the RF input is in use.
void clsKorBx::setInputAttenuation_Receiver(KorInputAttenuations value) {
  Armed(kInputAttenuationReceiver, driver::Direction::Let, [&] {
    if (value == korAttenAuto) {
      SendCommand("INPUT:ATTENUATION:AUTO ON");
    } else {
      SendCommand("INPUT:ATTENUATION:AUTO OFF");
      SendCommand("INPUT:ATTENUATION " + std::to_string(static_cast<int32_t>(value)));
    }
    mblnImpulseResponseValid = false;
  });
}

KorInputAttenuations clsKorBx::InputAttenuation_Receiver() {
  const int32_t automatic = GetWord(kInputAttenuationReceiver);
  if (mobjPacelet.StopRequested()) return static_cast<KorInputAttenuations>(0);
  if (automatic == 1) return korAttenAuto;
  int32_t value = 0;
  // A value that is no number at all fails as the get; a number off the 5 dB steps is
  // reported with the reply.
  GetNumber(kInputAttenuationReceiverValue, {.onValue = [&](double number) {
              value = rt::CInt(number);
              if (value < 0 || value > 55 || value % 5 != 0)
                RaiseDirect("InputAttenuation_Receiver", kordrv::Raised(kordrvInvalidPropertyValue),
                            "Device reported an unrecognised attenuator setting (" + mstrResponseString + ")");
            }});
  return static_cast<KorInputAttenuations>(value);
}

KorSwitchStates clsKorBx::InputAttenHighAdjChanPower() {
  return static_cast<KorSwitchStates>(GetWord(kInputAttenHighAdjChanPower));
}
void clsKorBx::setInputAttenHighAdjChanPower(KorSwitchStates value) { Let(kInputAttenHighAdjChanPower, value); }

}  // namespace vel::driver::bx
