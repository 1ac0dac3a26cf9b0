// The SAW filter and the rejection (notch) filter. No copy is kept: every get asks
// the receiver.
#include "driver/Cx/clsKorCx.h"

#include "platform/trasso/Trasso.h"

namespace vel::driver::cx {
namespace {

using driver::Conversion;
using driver::NumberForm;
using driver::PropertySpec;

// A receiver without the filter refuses the command with the transport's device error;
// the write counts as done, and the read-back (the measurement process's, the option
// probe's) tells whether the filter took.
const PropertySpec kStatusSawFilterBW{
    .name = "StatusSawFilterBW",
    .header = "SENSE:ATSC:FILTER:SAW ",
    .words = {{korSawOFF, "OFF"}, {korSaw2MHz, "MHZ2"}, {korSaw6MHz, "MHZ6"}, {korSaw7MHz, "MHZ7"},
              {korSaw8MHz, "MHZ8"}},
    .invalid = "Invalid property value (Filter Bandwidth = %v)",
    .succeedsOn = trasso::kErrDeviceError,
    .query = "SENSE:ATSC:FILTER:SAW?",
    .expect = "0,OFF,MHZ2,MHZ6,MHZ7,MHZ8",
    .replies = {{korSawOFF, "0"}, {korSawOFF, "OFF"}, {korSaw2MHz, "MHZ2"}, {korSaw6MHz, "MHZ6"},
                {korSaw7MHz, "MHZ7"}, {korSaw8MHz, "MHZ8"}},
    .unknownNumber = kordrv::Raised(kordrvQueryFailed),
    .unknownText = "Device reported an invalid filter bandwidth ( %r )",
};

// The expected words only let a reply through the command layer; the member is found by
// exact comparison, so "K1" inside "K100" never selects a member by itself. A parsed
// reply that is none of the words at every try (the layer's retries used up, or "K1000")
// reads as off and 100 Hz, the receiver's first words, and the read says what came.
const PropertySpec kStatusRejFilter{
    .name = "StatusRejFilter",
    .header = "SENSE:ATSC:FILTER:REJECTION ",
    .words = {{korOff, "OFF"}, {korOn, "ON"}},
    .invalid = "StatusRejFilter value out of range",
    .query = "SENSE:ATSC:FILTER:REJECTION?",
    .expect = "0,OFF,1,ON",
    .replies = {{korOff, "0"}, {korOff, "OFF"}, {korOn, "1"}, {korOn, "ON"}},
    .unknown = Unrecognised::Zero,
};

const PropertySpec kStatusRejFilterNotchWidth{
    .name = "StatusRejFilterNotchWidth",
    .header = "SENSE:ATSC:FILTER:REJECTION:BW ",
    .words = {{kor100Hz, "H100"}, {kor1kHz, "K1"}, {kor10kHz, "K10"}, {kor100kHz, "K100"}},
    .invalid = "StatusRejFilterNotchWidth value out of range",
    .query = "SENSE:ATSC:FILTER:REJECTION:BW?",
    .expect = "H100,K1,K10,K100",
    .unknown = Unrecognised::Zero,
};

// The notch frequency goes out and comes back with "." whatever the user's locale, as
// the tuning numbers do: the receiver's parser knows no other decimal character. Every
// accepted value is positive, so the plain number's leading blank is the one blank
// after the header ("SENSE:ATSC:FILTER:REJECTION:VC 1750000"). A reply that is no
// number fails the get rather than reading as 0.
const PropertySpec kStatusRejFilterNotchFreq{
    .name = "StatusRejFilterNotchFreq",
    .header = "SENSE:ATSC:FILTER:REJECTION:VC",
    .form = NumberForm::Plain,
    .min = 1666000.0,
    .max = 1834000.0,
    .invalid = "StatusRejFilterNotchFreq value out of range",
    .query = "SENSE:ATSC:FILTER:REJECTION:VC?",
    .conversion = Conversion::StrictNumber,
};

}  // namespace

KorStatusSawFilterBWs clsKorCx::StatusSawFilterBW() {
  return static_cast<KorStatusSawFilterBWs>(GetWord(kStatusSawFilterBW));
}
void clsKorCx::setStatusSawFilterBW(KorStatusSawFilterBWs value) {
  Let(kStatusSawFilterBW, value, {.after = [&] { SignalPathChanged(); }});
}

KorSwitchStates clsKorCx::StatusRejFilter() { return static_cast<KorSwitchStates>(GetWord(kStatusRejFilter)); }
void clsKorCx::setStatusRejFilter(KorSwitchStates value) { Let(kStatusRejFilter, value); }

KorStatusRejFilterNotchWidths clsKorCx::StatusRejFilterNotchWidth() {
  return static_cast<KorStatusRejFilterNotchWidths>(GetWord(kStatusRejFilterNotchWidth));
}
void clsKorCx::setStatusRejFilterNotchWidth(KorStatusRejFilterNotchWidths value) {
  Let(kStatusRejFilterNotchWidth, value);
}

double clsKorCx::StatusRejFilterNotchFreq() { return GetNumber(kStatusRejFilterNotchFreq); }
void clsKorCx::setStatusRejFilterNotchFreq(double value) { Let(kStatusRejFilterNotchFreq, value); }

}  // namespace vel::driver::cx
