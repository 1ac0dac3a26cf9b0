// Tuning, the noise generator and the CD measurement's integration count.
#include "driver/Ax/clsKorAx.h"

#include "platform/runtime/Runtime.h"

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
    .query = "SENS:QAM:CD:INT:COUN?",
};

bool SignalledLate(int32_t number) {
  return number == kordrv::Raised(2012) || number == kordrv::Raised(2013);
}

}  // namespace

double clsKorAx::RF() { return GetNumber(kRF); }

void clsKorAx::setRF(double value) {
  if (!(value >= *kRF.min && value <= *kRF.max))
    Raise("RF", kordrv::Raised(kordrvInvalidPropertyValue),
          "Invalid property value (RF = " + driver::GeneralNumberText(value) + " Hz)");
  // The value as the user's number text shows it, read back, written with "." for the receiver.
  const std::string command = std::string(kRF.header) + driver::PlainNumberText(rt::CDbl(rt::CStr(value)));
  Armed(kRF, Direction::Let, [&] {
    try {
      SendCommand(command);
    } catch (const VelError& e) {
      if (!SignalledLate(e.Number())) throw;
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
  Let(kMeasureCdAddNoiseCn, rt::CDbl(rt::CStr(value)));
}

int32_t clsKorAx::MeasureCdGateCount() {
  int32_t result = 0;
  const double read = GetNumber(kMeasureCdGateCount);
  Armed(kMeasureCdGateCount, Direction::Get, [&] { result = rt::CLng(read); });
  return result;
}
void clsKorAx::setMeasureCdGateCount(int32_t value) {
  if (value < 1 || value > 99999)
    Raise("MeasureCdGateCount", kordrv::Raised(kordrvInvalidPropertyValue),
          "Invalid property value (MeasureCdGateCount = " + driver::GeneralNumberText(value) + ")");
  Let(kMeasureCdGateCount, rt::CDbl(rt::CStr(value)));
}

}  // namespace vel::driver::ax
