// The receiver's noise generator: noise added to the demodulated signal (on/off), its
// carrier-to-noise ratio and the symbol count of the measurement that integrates over
// it. None of them depends on the measurement mode; nothing is kept in the driver.
#include "driver/Dx/clsKorDx.h"
#include "driver/core/KorWholeNumber.h"

namespace vel::driver::dx {
namespace {

using driver::NumberForm;
using driver::PropertySpec;

// Its failures, let included, carry the query-failed number.
const PropertySpec kMeasureCdAddNoise{
    .name = "MeasureCdAddNoise",
    .header = "SENS:QAM:NOISE:MODE ",
    .words = {{korOff, "OFF"}, {korOn, "ON"}},
    .query = "SENS:QAM:NOISE:MODE?",
    .replies = {{korOff, "OFF"}, {korOff, "0"}, {korOn, "ON"}, {korOn, "1"}},
    .unknownText = "Device reported an unrecognised measurement mode (%r)",
    .failNumber = kordrv::Raised(kordrvQueryFailed),
};

// The handler's source and wordings carry a blank after the name ("clsKorDx.
// MeasureCdAddNoiseCn ", "Let MeasureCdAddNoiseCn  failed"): callers match them as they
// are. The value check, before the handler, names the member without it. The value
// goes out with "." whatever the user's locale, after the header's blank and its own.
const PropertySpec kMeasureCdAddNoiseCn{
    .name = "MeasureCdAddNoiseCn ",
    .header = "SENS:QAM:NOISE ",
    .form = NumberForm::Plain,
    .query = "SENS:QAM:NOISE?",
    .failNumber = kordrv::Raised(kordrvQueryFailed),
};
constexpr double kMaxCarrierToNoise = 56;

const PropertySpec kMeasureCdSymbolCount{
    .name = "MeasureCdSymbolCount",
    .header = "SENS:QAM:CD:INT:COUN ",
    .form = NumberForm::Plain,
    .min = 1,
    .max = 99999,
    .query = "SENS:QAM:CD:INT:COUN?",
};

// The lowest carrier-to-noise the generator reaches at a symbol rate (Msymb/s): the
// slower the signal, the less noise power fits into its band.
double LowestCarrierToNoise(double dblMsymb) {
  if (dblMsymb < 0.3) return 20;
  if (dblMsymb < 1) return 15;
  if (dblMsymb < 3) return 10;
  return 5;
}

}  // namespace

KorSwitchStates clsKorDx::MeasureCdAddNoise() { return static_cast<KorSwitchStates>(GetWord(kMeasureCdAddNoise)); }
void clsKorDx::setMeasureCdAddNoise(KorSwitchStates value) { Let(kMeasureCdAddNoise, value); }

double clsKorDx::MeasureCdAddNoiseCn() { return GetNumber(kMeasureCdAddNoiseCn); }

void clsKorDx::setMeasureCdAddNoiseCn(double value) {
  // The symbol rate is read even for a value refused afterwards; its errors are its own
  // and reach the caller as they are. A stop makes it read 0, and the bound 20.
  const double dblLowest = LowestCarrierToNoise(StatusSymbolRate() / 1000000.0);
  if (!(value >= dblLowest && value <= kMaxCarrierToNoise))
    Raise("MeasureCdAddNoiseCn", kordrv::Raised(kordrvInvalidPropertyValue),
          "Invalid property value (MeasureCdAddNoiseCn = " + driver::GeneralNumberText(value) + ")");
  Let(kMeasureCdAddNoiseCn, value);
}

int32_t clsKorDx::MeasureCdSymbolCount() {
  int32_t lngCount = 0;
  GetNumber(kMeasureCdSymbolCount, driver::WholeNumber32(lngCount));
  return lngCount;
}
void clsKorDx::setMeasureCdSymbolCount(int32_t value) { Let(kMeasureCdSymbolCount, value); }

}  // namespace vel::driver::dx
