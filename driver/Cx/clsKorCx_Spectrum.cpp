// The spectrum measurement: averaging, detector, the span and the two shoulder values.
// The span is set in Hz and goes to the receiver in MHz; nothing is kept in the driver.
#include "driver/Cx/clsKorCx.h"

namespace vel::driver::cx {
namespace {

using driver::NumberForm;
using driver::PropertySpec;
using driver::Unrecognised;

// The spectrum modes; averaging also runs in the two jitter modes, which show an
// averaged spectrum of their own.
const std::vector<int32_t> kSpectrumModes = {korSP_1, korSP_2, korSP_3};
const std::vector<int32_t> kAveragingModes = {korSP_1, korSP_2, korSP_3, korAJIT, korPJIT};

// The span limits of the receiver, in Hz.
constexpr driver::SpanLimits kSpan{.edge = 4480000, .minSpan = 1340000};

const PropertySpec kMeasureFdSpectrumAverage{
    .name = "MeasureFdSpectrumAverage",
    .query = "READ:ATSC:SPEC:AVG:COUN?",
    .modes = kAveragingModes,
    .stopFirst = true,
};

// Averaging on or off, and its count: two settings of the receiver behind one member.
const PropertySpec kMeasureFdSpectrumAverageCount{
    .name = "MeasureFdSpectrumAverageCount",
    .modes = kAveragingModes,
    .stopFirst = true,
};
constexpr std::string_view kAverageHeader = "SENS:ATSC:SPEC:AVG";

const PropertySpec kMeasureFdSpectrumDetector{
    .name = "MeasureFdSpectrumDetector",
    .header = "SENS:ATSC:SPEC:DET ",
    .words = {{korMIN, "MIN"}, {korRMS, "RMS"}, {korMAX, "MAX"}},
    .invalid = "MeasureFdSpectrumDetector value out of range",
    .query = "SENS:ATSC:SPEC:DET?",
    .expect = "MIN,RMS,MAX",
    .unknown = Unrecognised::Zero,
    .modes = kSpectrumModes,
    .stopFirst = true,
    .guardFirst = true,
};

const PropertySpec kMeasureFdSpectrumShoulderLower{
    .name = "MeasureFdSpectrumShoulderLower",
    .query = "READ:ATSC:SPECTRUM:SHO:LOW?",
    .modes = kSpectrumModes,
    .stopFirst = true,
};

const PropertySpec kMeasureFdSpectrumShoulderUpper{
    .name = "MeasureFdSpectrumShoulderUpper",
    .query = "READ:ATSC:SPECTRUM:SHO:UPP?",
    .modes = kSpectrumModes,
    .stopFirst = true,
};

// The span ends go out in MHz to two decimals. Their reads leave the prefix as the
// previous member left it.
const PropertySpec kMeasureFdSpectrumStartFreq{
    .name = "MeasureFdSpectrumStartFreq",
    .header = "SENS:ATSC:SPEC:FREQ:STAR ",
    .form = NumberForm::Rounded,
    .pattern = "0.00",
    .query = "SENS:ATSC:SPEC:FREQ:STAR?",
    .presetPrefix = false,
    .modes = kSpectrumModes,
    .stopFirst = true,
    .guardFirst = true,
};

const PropertySpec kMeasureFdSpectrumStopFreq{
    .name = "MeasureFdSpectrumStopFreq",
    .header = "SENS:ATSC:SPEC:FREQ:STOP ",
    .form = NumberForm::Rounded,
    .pattern = "0.00",
    .query = "SENS:ATSC:SPEC:FREQ:STOP?",
    .presetPrefix = false,
    .modes = kSpectrumModes,
    .stopFirst = true,
    .guardFirst = true,
};

}  // namespace

int16_t clsKorCx::MeasureFdSpectrumAverage() { return GetPolledCount(kMeasureFdSpectrumAverage); }

void clsKorCx::setMeasureFdSpectrumAverageCount(int16_t value) {
  LetAverageCount(kMeasureFdSpectrumAverageCount, kAverageHeader, value);
}
int16_t clsKorCx::MeasureFdSpectrumAverageCount() {
  return GetAverageCount(kMeasureFdSpectrumAverageCount, kAverageHeader);
}

KorFdSpectrumDetectors clsKorCx::MeasureFdSpectrumDetector() {
  return static_cast<KorFdSpectrumDetectors>(GetWord(kMeasureFdSpectrumDetector));
}
void clsKorCx::setMeasureFdSpectrumDetector(KorFdSpectrumDetectors value) { Let(kMeasureFdSpectrumDetector, value); }

double clsKorCx::MeasureFdSpectrumShoulderLower() { return GetNumber(kMeasureFdSpectrumShoulderLower); }
double clsKorCx::MeasureFdSpectrumShoulderUpper() { return GetNumber(kMeasureFdSpectrumShoulderUpper); }

double clsKorCx::MeasureFdSpectrumStartFreq() { return GetSpanEnd(kMeasureFdSpectrumStartFreq, kSpan); }
double clsKorCx::MeasureFdSpectrumStopFreq() { return GetSpanEnd(kMeasureFdSpectrumStopFreq, kSpan); }

void clsKorCx::setMeasureFdSpectrumStartFreq(double value) {
  LetSpanEnd(kMeasureFdSpectrumStartFreq, value, true, kSpan, [&] { return MeasureFdSpectrumStopFreq(); });
}
void clsKorCx::setMeasureFdSpectrumStopFreq(double value) {
  LetSpanEnd(kMeasureFdSpectrumStopFreq, value, false, kSpan, [&] { return MeasureFdSpectrumStartFreq(); });
}

}  // namespace vel::driver::cx
