// Tuning, the noise generator and the CD measurement's integration count.
#include "driver/Ax/clsKorAx.h"

#include "driver/core/KorAddedNoise.h"
#include "driver/core/KorWholeNumber.h"

namespace vel::driver::ax {
namespace {

using driver::PropertySpec;

const PropertySpec kRF{
    .name = "RF",
    .header = "SENSE:FREQUENCY:CENTER ",
    .min = 3000000.0,
    .max = 1000000000.9,
    .invalid = "Invalid property value (RF = %v Hz)",
    .query = "SENSE:FREQUENCY:CENTER?",
};

// Firmware 4.43 reports an error for a frequency it has tuned all the same.
constexpr double kFirmwareWithTuningFault = 4.43;

const PropertySpec kMeasureCdGateCount{
    .name = "MeasureCdGateCount",
    .header = "SENS:QAM:CD:INT:COUN ",
    .min = 1,
    .max = 99999,
    .query = "SENS:QAM:CD:INT:COUN?",
};

// The receiver's errors that firmware 4.43 also reports for a frequency it took.
bool SignalledAfterTuning(int32_t number) {
  return number == kordrv::Raised(2012) || number == kordrv::Raised(2013);
}

}  // namespace

double clsKorAx::RF() { return GetNumber(kRF); }

void clsKorAx::setRF(double value) {
  if (!(value >= *kRF.min && value <= *kRF.max))
    Raise("RF", kordrv::Raised(kordrvInvalidPropertyValue),
          "Invalid property value (RF = " + driver::GeneralNumberText(value) + " Hz)");
  // Written with "." whatever the user's locale, after the header's blank and its own.
  const std::string command = std::string(kRF.header) + driver::PlainNumberText(value);
  Armed(kRF, Direction::Let, [&] {
    try {
      SendCommand(command);
    } catch (const VelError& e) {
      if (!SignalledAfterTuning(e.Number())) throw;
      const std::string text = ReadErrorQueue();
      if (driver::ReadNumber(FirmwareVersion()) == kFirmwareWithTuningFault) return;
      RaiseDirect("RF", kordrv::Raised(kordrvCommandFailed), "Let RF failed.  Error : " + text);
    }
  });
}

KorSwitchStates clsKorAx::MeasureCdAddNoise() { return static_cast<KorSwitchStates>(GetWord(driver::kQamAddedNoise)); }
void clsKorAx::setMeasureCdAddNoise(KorSwitchStates value) { Let(driver::kQamAddedNoise, value); }

double clsKorAx::MeasureCdAddNoiseCn() { return GetNumber(driver::kQamAddedNoiseCn); }
void clsKorAx::setMeasureCdAddNoiseCn(double value) {
  if (!(value >= 12 && value <= 62))
    Raise("MeasureCdAddNoiseCn", kordrv::Raised(kordrvInvalidPropertyValue),
          "Invalid property value (MeasureCdAddNoiseCn = " + driver::GeneralNumberText(value) + ")");
  Let(driver::kQamAddedNoiseCn, value);
}

// The leading number of the reply rounded half to even (12.5 reads 12, 13.5 reads 14).
int32_t clsKorAx::MeasureCdGateCount() {
  int32_t lngCount = 0;
  GetNumber(kMeasureCdGateCount, driver::WholeNumber32(lngCount));
  return lngCount;
}
void clsKorAx::setMeasureCdGateCount(int32_t value) { Let(kMeasureCdGateCount, value); }

}  // namespace vel::driver::ax
