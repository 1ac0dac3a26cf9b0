// The spectrum measurement: span, detector, averaging and the two shoulders, all in the
// three spectrum modes only. The span is set in Hz and goes to the receiver in units of
// 10 kHz; nothing is kept in the driver.
#include "driver/Bx/clsKorBx.h"

namespace vel::driver::bx {
namespace {

using driver::NumberForm;
using driver::PropertySpec;
using driver::Unrecognised;

const std::vector<int32_t> kSpectrumModes = {korSP_1, korSP_2, korSP_3};

// The span's limits in Hz, and the receiver's unit: 10 kHz, to two decimals (100 Hz).
constexpr driver::SpanLimits kSpan{.edge = 4480000, .minSpan = 1340000, .unit = 10000};

PropertySpec SpanEnd(std::string_view name, std::string_view header, std::string_view query) {
  return {
      .name = name,
      .header = header,
      .form = NumberForm::Rounded,
      .pattern = "0.00",
      .query = query,
      .modes = kSpectrumModes,
      .guardFirst = true,
  };
}
const PropertySpec kMeasureFdSpectrumStartFreq =
    SpanEnd("MeasureFdSpectrumStartFreq", "SENS:DVBT:SPEC:FREQ:STAR ", "SENS:DVBT:SPEC:FREQ:STAR?");
const PropertySpec kMeasureFdSpectrumStopFreq =
    SpanEnd("MeasureFdSpectrumStopFreq", "SENS:DVBT:SPEC:FREQ:STOP ", "SENS:DVBT:SPEC:FREQ:STOP?");

const PropertySpec kMeasureFdSpectrumDetector{
    .name = "MeasureFdSpectrumDetector",
    .header = "SENS:DVBT:SPEC:DET ",
    .words = {{korMIN, "MIN"}, {korRMS, "RMS"}, {korMAX, "MAX"}},
    .invalid = "MeasureFdSpectrumDetector value out of range",
    .query = "SENS:DVBT:SPEC:DET?",
    .expect = "MIN,RMS,MAX",
    .unknown = Unrecognised::Zero,
    .modes = kSpectrumModes,
    .guardFirst = true,
};

// Averaging on or off, and its count: two settings of the receiver behind one member.
const PropertySpec kMeasureFdSpectrumAverageCount{.name = "MeasureFdSpectrumAverageCount", .modes = kSpectrumModes};
constexpr const char* kAverageHeader = "SENS:DVBT:SPEC:AVG";
// The averages taken so far.
const PropertySpec kMeasureFdSpectrumAverage{
    .name = "MeasureFdSpectrumAverage", .query = "READ:DVBT:SPEC:AVG:COUN?", .modes = kSpectrumModes};

const PropertySpec kMeasureFdSpectrumShoulderLower{
    .name = "MeasureFdSpectrumShoulderLower", .query = "READ:DVBT:SPECTRUM:SHO:LOW?", .modes = kSpectrumModes};
const PropertySpec kMeasureFdSpectrumShoulderUpper{
    .name = "MeasureFdSpectrumShoulderUpper", .query = "READ:DVBT:SPECTRUM:SHO:UPP?", .modes = kSpectrumModes};

}  // namespace

double clsKorBx::MeasureFdSpectrumStartFreq() { return GetSpanEnd(kMeasureFdSpectrumStartFreq, kSpan); }
void clsKorBx::setMeasureFdSpectrumStartFreq(double value) {
  LetSpanEnd(kMeasureFdSpectrumStartFreq, value, true, kSpan, [&] { return MeasureFdSpectrumStopFreq(); });
}
double clsKorBx::MeasureFdSpectrumStopFreq() { return GetSpanEnd(kMeasureFdSpectrumStopFreq, kSpan); }
void clsKorBx::setMeasureFdSpectrumStopFreq(double value) {
  LetSpanEnd(kMeasureFdSpectrumStopFreq, value, false, kSpan, [&] { return MeasureFdSpectrumStartFreq(); });
}

KorFdSpectrumDetectors clsKorBx::MeasureFdSpectrumDetector() {
  return static_cast<KorFdSpectrumDetectors>(GetWord(kMeasureFdSpectrumDetector));
}
void clsKorBx::setMeasureFdSpectrumDetector(KorFdSpectrumDetectors value) { Let(kMeasureFdSpectrumDetector, value); }

int16_t clsKorBx::MeasureFdSpectrumAverageCount() {
  return GetAverageCount(kMeasureFdSpectrumAverageCount, kAverageHeader);
}
void clsKorBx::setMeasureFdSpectrumAverageCount(int16_t value) {
  LetAverageCount(kMeasureFdSpectrumAverageCount, kAverageHeader, value);
}

int16_t clsKorBx::MeasureFdSpectrumAverage() { return GetPolledCount(kMeasureFdSpectrumAverage); }

double clsKorBx::MeasureFdSpectrumShoulderLower() { return GetNumber(kMeasureFdSpectrumShoulderLower); }
double clsKorBx::MeasureFdSpectrumShoulderUpper() { return GetNumber(kMeasureFdSpectrumShoulderUpper); }

}  // namespace vel::driver::bx
