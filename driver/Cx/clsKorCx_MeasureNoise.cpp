// The transport-stream bit rate, and the receiver's noise generator: noise added to the
// demodulated signal (on/off), its carrier-to-noise ratio and the symbol count of the
// measurement that integrates over it. None of them depends on the measurement mode.
#include "driver/Cx/clsKorCx.h"
#include "driver/core/KorWholeNumber.h"

namespace vel::driver::cx {
namespace {

using driver::NumberForm;
using driver::PropertySpec;

const PropertySpec kMeasureTsBitrate{.name = "MeasureTsBitrate", .query = "READ:ATSC:TS:BITRATE?"};

// Its failures, let included, carry the query-failed number.
const PropertySpec kMeasureCdAddNoise{
    .name = "MeasureCdAddNoise",
    .header = "SENS:ATSC:NOISE:MODE ",
    .words = {{korOff, "OFF"}, {korOn, "ON"}},
    .query = "SENS:ATSC:NOISE:MODE?",
    .replies = {{korOff, "OFF"}, {korOff, "0"}, {korOn, "ON"}, {korOn, "1"}},
    .unknownText = "Device reported an unrecognised measurement mode (%r)",
    .failNumber = kordrv::Raised(kordrvQueryFailed),
};

// The handler's source and wordings carry a blank after the name ("clsKorCx.
// MeasureCdAddNoiseCn ", "Let MeasureCdAddNoiseCn  failed"): callers match them as they
// are. The value check, before the handler, names the member without it.
const PropertySpec kMeasureCdAddNoiseCn{
    .name = "MeasureCdAddNoiseCn ",
    .header = "SENS:ATSC:NOISE ",
    .form = NumberForm::Plain,
    .query = "SENS:ATSC:NOISE?",
    .failNumber = kordrv::Raised(kordrvQueryFailed),
};
constexpr double kMaxCarrierToNoise = 56;

const PropertySpec kMeasureCdSymbolCount{
    .name = "MeasureCdSymbolCount",
    .header = "SENS:ATSC:CD:INT:COUN ",
    .form = NumberForm::Plain,
    .min = 1,
    .max = 99999,
    .query = "SENS:ATSC:CD:INT:COUN?",
};

}  // namespace

double clsKorCx::MeasureTsBitrate() { return GetNumber(kMeasureTsBitrate); }

KorSwitchStates clsKorCx::MeasureCdAddNoise() { return static_cast<KorSwitchStates>(GetWord(kMeasureCdAddNoise)); }
void clsKorCx::setMeasureCdAddNoise(KorSwitchStates value) { Let(kMeasureCdAddNoise, value); }

double clsKorCx::MeasureCdAddNoiseCn() { return GetNumber(kMeasureCdAddNoiseCn); }

void clsKorCx::setMeasureCdAddNoiseCn(double value) {
  // The lower bound follows the symbol rate. The rate is compared as the receiver gives
  // it, in symbols per second, with 6: every real rate passes and gets 5 dB, and 10 dB
  // applies only when the receiver gave no value (a status word alone) or a stop was
  // requested. Its errors, a rate unreadable at every try among them, are its own and reach
  // the caller as they are.
  const double dblLowest = StatusSymbolRate() >= 6 ? 5 : 10;
  if (!(value >= dblLowest && value <= kMaxCarrierToNoise))
    Raise("MeasureCdAddNoiseCn", kordrv::Raised(kordrvInvalidPropertyValue),
          "Invalid property value (MeasureCdAddNoiseCn = " + driver::GeneralNumberText(value) + ")");
  Let(kMeasureCdAddNoiseCn, value);
}

int32_t clsKorCx::MeasureCdSymbolCount() {
  int32_t lngCount = 0;
  GetNumber(kMeasureCdSymbolCount, driver::WholeNumber32(lngCount));
  return lngCount;
}
void clsKorCx::setMeasureCdSymbolCount(int32_t value) { Let(kMeasureCdSymbolCount, value); }

}  // namespace vel::driver::cx
