// The receiver's noise generator: noise added to the demodulated signal (on/off), its
// carrier-to-noise ratio and the symbol count of the measurement that integrates over
// it. None of them depends on the measurement mode; nothing is kept in the driver.
#include "driver/qam/clsKorQam.h"
#include "driver/core/KorAddedNoise.h"
#include "driver/core/KorWholeNumber.h"

namespace vel::driver::qam {
namespace {

using driver::NumberForm;
using driver::PropertySpec;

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

KorSwitchStates clsKorQam::MeasureCdAddNoise() { return static_cast<KorSwitchStates>(GetWord(driver::kQamAddedNoise)); }
void clsKorQam::setMeasureCdAddNoise(KorSwitchStates value) { Let(driver::kQamAddedNoise, value); }

double clsKorQam::MeasureCdAddNoiseCn() { return GetNumber(driver::kQamAddedNoiseCn); }

void clsKorQam::setMeasureCdAddNoiseCn(double value) {
  // The symbol rate is read even for a value refused afterwards; its errors are its own
  // and reach the caller as they are. A stop makes it read 0, and the bound 20.
  const double dblLowest = LowestCarrierToNoise(StatusSymbolRate() / 1000000.0);
  if (!(value >= dblLowest && value <= kMaxCarrierToNoise))
    Raise("MeasureCdAddNoiseCn", kordrv::Raised(kordrvInvalidPropertyValue),
          "Invalid property value (MeasureCdAddNoiseCn = " + driver::GeneralNumberText(value) + ")");
  Let(driver::kQamAddedNoiseCn, value);
}

int32_t clsKorQam::MeasureCdSymbolCount() {
  int32_t lngCount = 0;
  GetNumber(kMeasureCdSymbolCount, driver::WholeNumber32(lngCount));
  return lngCount;
}
void clsKorQam::setMeasureCdSymbolCount(int32_t value) { Let(kMeasureCdSymbolCount, value); }

}  // namespace vel::driver::qam
