// Tuning: RF centre frequency, pilot frequency (Hz) and symbol rate (symbols/s).
#include "driver/Cx/clsKorCx.h"

namespace vel::driver::cx {
namespace {

using driver::NumberForm;
using driver::PropertySpec;

// The numbers go out rounded to 0.1 with "." and a leading blank: one blank after the
// frequency headers, two after the symbol-rate header, which ends in one itself.
const PropertySpec kRfCenterFrequency{
    .name = "RfCenterFrequency",
    .header = "SENS:FREQ:CENT",
    .form = NumberForm::Rounded,
    .pattern = "0.0",
    .min = 42000000.0,
    // 10 000 000 009 Hz exactly, as the receiver's firmware takes it.
    .max = 10000000009.0,
    .invalid = "Invalid property value (RfCenterFrequency = %v Hz)",
    .query = "SENS:FREQ:CENT?",
};

const PropertySpec kRfPilotFrequency{
    .name = "RfPilotFrequency",
    .header = "SENS:ATSC:FREQUENCY:PILOT",
    .form = NumberForm::Rounded,
    .pattern = "0.0",
    .min = 3000000.0,
    .max = 1000000000.0,
    .invalid = "Invalid property value (RfPilotFrequency = %v Hz)",
    .query = "SENS:ATSC:FREQUENCY:PILOT?",
};

const PropertySpec kStatusSymbolRate{
    .name = "StatusSymbolRate",
    .header = "SENSE:ATSC:SYMBOLRATE:VALUE ",
    .form = NumberForm::Rounded,
    .pattern = "0.0",
    .min = 2000000.0,
    .max = 11000000.0,
    .invalid = "Specified symbol rate is outside the range 2 Msymb/s to 11 Msymb/s",
    .query = "SENSE:ATSC:SYMBOLRATE:VALUE?",
};

}  // namespace

double clsKorCx::RfCenterFrequency() { return GetNumber(kRfCenterFrequency); }
void clsKorCx::setRfCenterFrequency(double value) {
  Let(kRfCenterFrequency, value, {.after = [&] { SignalPathChanged(); }});
}

double clsKorCx::RfPilotFrequency() { return GetNumber(kRfPilotFrequency); }
void clsKorCx::setRfPilotFrequency(double value) {
  Let(kRfPilotFrequency, value, {.after = [&] { SignalPathChanged(); }});
}

double clsKorCx::StatusSymbolRate() { return GetNumber(kStatusSymbolRate); }
void clsKorCx::setStatusSymbolRate(double value) {
  // The echo pattern is stale as soon as the rate is taken, before the symbol clock loop
  // has had its second to lock again (window events run during that wait).
  Let(kStatusSymbolRate, value, {.after = [&] {
        SignalPathChanged();
        mobjPacelet.Wait(1);
      }});
}

}  // namespace vel::driver::cx
