// Tuning, the noise generator and the CD measurement's integration count.
#include "driver/Ax/clsKorAx.h"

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

const PropertySpec kMeasureCdAddNoise{
    .name = "MeasureCdAddNoise",
    .header = "SENS:QAM:NOISE:MODE ",
    .words = {{korOff, "OFF"}, {korOn, "ON"}},
    .query = "SENS:QAM:NOISE:MODE?",
    .replies = {{korOff, "OFF"}, {korOff, "0"}, {korOn, "ON"}, {korOn, "1"}},
    .unknownText = "Device reported an unrecognised measurement mode (%r)",
    .failNumber = kordrv::Raised(kordrvQueryFailed),
};

// The failures name the member with a blank after it ("Let MeasureCdAddNoiseCn  failed",
// source "clsKorAx.MeasureCdAddNoiseCn "); the range check names it without.
const PropertySpec kMeasureCdAddNoiseCn{
    .name = "MeasureCdAddNoiseCn ",
    .header = "SENS:QAM:NOISE ",
    .query = "SENS:QAM:NOISE?",
    .failNumber = kordrv::Raised(kordrvQueryFailed),
};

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

KorSwitchStates clsKorAx::MeasureCdAddNoise() { return static_cast<KorSwitchStates>(GetWord(kMeasureCdAddNoise)); }
void clsKorAx::setMeasureCdAddNoise(KorSwitchStates value) { Let(kMeasureCdAddNoise, value); }

double clsKorAx::MeasureCdAddNoiseCn() { return GetNumber(kMeasureCdAddNoiseCn); }
void clsKorAx::setMeasureCdAddNoiseCn(double value) {
  if (!(value >= 12 && value <= 62))
    Raise("MeasureCdAddNoiseCn", kordrv::Raised(kordrvInvalidPropertyValue),
          "Invalid property value (MeasureCdAddNoiseCn = " + driver::GeneralNumberText(value) + ")");
  Let(kMeasureCdAddNoiseCn, value);
}

// The leading number of the reply rounded half to even (12.5 reads 12, 13.5 reads 14).
int32_t clsKorAx::MeasureCdGateCount() {
  int32_t lngCount = 0;
  GetNumber(kMeasureCdGateCount, driver::WholeNumber32(lngCount));
  return lngCount;
}
void clsKorAx::setMeasureCdGateCount(int32_t value) { Let(kMeasureCdGateCount, value); }

}  // namespace vel::driver::ax
