// The settings of the measurements: spectrum detector, averaging and its progress, span
// ends and shoulders; the echo pattern's range, numeric values and scale; the
// eye-monitor interval; the jitter application. Nothing is kept in the driver; each
// member runs in the measurement modes of its measurement.
#include "driver/qam/clsKorQam.h"
#include "driver/core/KorEchoPatternRows.h"
#include "driver/core/KorWholeNumber.h"

namespace vel::driver::qam {
namespace {

using driver::Conversion;
using driver::NumberForm;
using driver::PropertySpec;
using driver::Unrecognised;

// The spectrum modes; averaging also runs in the two jitter modes, which show an
// averaged spectrum of their own.
const std::vector<int32_t> kSpectrumModes = {korSP_1, korSP_2, korSP_3};
const std::vector<int32_t> kAveragingModes = {korSP_1, korSP_2, korSP_3, korAJIT, korPJIT};

const PropertySpec kMeasureFdSpectrumShoulderLower{.name = "MeasureFdSpectrumShoulderLower",
                                                   .query = "READ:QAM:SPECTRUM:SHO:LOW?",
                                                   .modes = kSpectrumModes,
                                                   .stopFirst = true};
const PropertySpec kMeasureFdSpectrumShoulderUpper{.name = "MeasureFdSpectrumShoulderUpper",
                                                   .query = "READ:QAM:SPECTRUM:SHO:UPP?",
                                                   .modes = kSpectrumModes,
                                                   .stopFirst = true};
// The span ends go out and come back in MHz, written to 10 kHz; their reads leave the
// prefix as the previous member left it.
const PropertySpec kMeasureFdSpectrumStartFreq{.name = "MeasureFdSpectrumStartFreq",
                                               .header = "SENS:QAM:SPEC:FREQ:STAR ",
                                               .form = NumberForm::Rounded,
                                               .pattern = "0.00",
                                               .query = "SENS:QAM:SPEC:FREQ:STAR?",
                                               .presetPrefix = false,
                                               .modes = kSpectrumModes,
                                               .stopFirst = true,
                                               .guardFirst = true};
const PropertySpec kMeasureFdSpectrumStopFreq{.name = "MeasureFdSpectrumStopFreq",
                                              .header = "SENS:QAM:SPEC:FREQ:STOP ",
                                              .form = NumberForm::Rounded,
                                              .pattern = "0.00",
                                              .query = "SENS:QAM:SPEC:FREQ:STOP?",
                                              .presetPrefix = false,
                                              .modes = kSpectrumModes,
                                              .stopFirst = true,
                                              .guardFirst = true};
// The receiver's span: either end at most 4.48 MHz from the centre, 1.34 MHz apart.
constexpr driver::SpanLimits kSpan{.edge = 4480000, .minSpan = 1340000};
const PropertySpec kMeasureFdSpectrumDetector{
    .name = "MeasureFdSpectrumDetector",
    .header = "SENS:QAM:SPEC:DET ",
    .words = {{korMIN, "MIN"}, {korRMS, "RMS"}, {korMAX, "MAX"}},
    .invalid = "MeasureFdSpectrumDetector value out of range",
    .query = "SENS:QAM:SPEC:DET?",
    .expect = "MIN,RMS,MAX",
    .unknown = Unrecognised::Zero,
    .modes = kSpectrumModes,
    .stopFirst = true,
    .guardFirst = true,
};
const PropertySpec kMeasureFdSpectrumAverage{.name = "MeasureFdSpectrumAverage",
                                             .query = "READ:QAM:SPEC:AVG:COUN?",
                                             .modes = kAveragingModes,
                                             .stopFirst = true};
// Averaging on or off under this header, its count under header + ":COUN".
const PropertySpec kMeasureFdSpectrumAverageCount{.name = "MeasureFdSpectrumAverageCount",
                                                  .modes = kAveragingModes,
                                                  .stopFirst = true};
constexpr std::string_view kAverageHeader = "SENS:QAM:SPEC:AVG";

// The application goes out as a digit. Its read needs a number and reads the reply
// also during a stop (an empty reply then fails it).
const PropertySpec kMeasureFdJitterApplication{
    .name = "MeasureFdJitterApplication",
    .header = "SENS:QAM:JITT:APPL ",
    .words = {{korFdJitterCW, "0"}, {korFdJitterNoise, "1"}},
    .invalid = "MeasureFdJitterApplication value out of range",
    .query = "SENS:QAM:JITT:APPL?",
    .conversion = Conversion::Int32,
    .stopEndsGet = false,
};

// The echo-pattern settings and the eye-monitor interval (from kor40sec: the receiver's
// interval starts at 40 s).
const driver::EchoPatternRows& EchoRows() {
  static const driver::EchoPatternRows rows("QAM", korEPAT,
                                            {{korFULL, "FULL"}, {korRG1, "RG1"}, {korRG2, "RG2"}, {korRG3, "RG3"}},
                                            kor40sec, kor1000days);
  return rows;
}

}  // namespace

double clsKorQam::MeasureFdSpectrumShoulderLower() { return GetNumber(kMeasureFdSpectrumShoulderLower); }
double clsKorQam::MeasureFdSpectrumShoulderUpper() { return GetNumber(kMeasureFdSpectrumShoulderUpper); }
double clsKorQam::MeasureFdSpectrumStartFreq() { return GetSpanEnd(kMeasureFdSpectrumStartFreq, kSpan); }
double clsKorQam::MeasureFdSpectrumStopFreq() { return GetSpanEnd(kMeasureFdSpectrumStopFreq, kSpan); }
void clsKorQam::setMeasureFdSpectrumStartFreq(double value) {
  LetSpanEnd(kMeasureFdSpectrumStartFreq, value, true, kSpan, [&] { return MeasureFdSpectrumStopFreq(); });
}
void clsKorQam::setMeasureFdSpectrumStopFreq(double value) {
  LetSpanEnd(kMeasureFdSpectrumStopFreq, value, false, kSpan, [&] { return MeasureFdSpectrumStartFreq(); });
}
KorFdSpectrumDetectors clsKorQam::MeasureFdSpectrumDetector() {
  return static_cast<KorFdSpectrumDetectors>(GetWord(kMeasureFdSpectrumDetector));
}
void clsKorQam::setMeasureFdSpectrumDetector(KorFdSpectrumDetectors value) { Let(kMeasureFdSpectrumDetector, value); }
int16_t clsKorQam::MeasureFdSpectrumAverage() { return GetPolledCount(kMeasureFdSpectrumAverage); }
int16_t clsKorQam::MeasureFdSpectrumAverageCount() {
  return GetAverageCount(kMeasureFdSpectrumAverageCount, kAverageHeader);
}
void clsKorQam::setMeasureFdSpectrumAverageCount(int16_t value) {
  LetAverageCount(kMeasureFdSpectrumAverageCount, kAverageHeader, value);
}


KorEchoPatternRanges clsKorQam::MeasureTdEchoPatRange() {
  return static_cast<KorEchoPatternRanges>(GetWord(EchoRows().range));
}
void clsKorQam::setMeasureTdEchoPatRange(KorEchoPatternRanges value) { Let(EchoRows().range, value); }
KorSwitchStates clsKorQam::MeasureTdEchoPatNumValues() {
  return static_cast<KorSwitchStates>(GetWord(EchoRows().numValues));
}
void clsKorQam::setMeasureTdEchoPatNumValues(KorSwitchStates value) { Let(EchoRows().numValues, value); }
KorEchoPatternScales clsKorQam::MeasureTdEchoPatScale() {
  return static_cast<KorEchoPatternScales>(GetWord(EchoRows().scale));
}
void clsKorQam::setMeasureTdEchoPatScale(KorEchoPatternScales value) { Let(EchoRows().scale, value); }

// Whatever number the receiver reports, rounded, without a check against the list.
KorEmIntervals clsKorQam::MeasureTdEmInterval() {
  int32_t lngInterval = 0;
  GetNumber(EchoRows().emInterval, driver::WholeNumber32(lngInterval));
  return static_cast<KorEmIntervals>(lngInterval);
}
void clsKorQam::setMeasureTdEmInterval(KorEmIntervals value) { Let(EchoRows().emInterval, value); }

KorFdJitterApplications clsKorQam::MeasureFdJitterApplication() {
  return static_cast<KorFdJitterApplications>(static_cast<int32_t>(GetNumber(kMeasureFdJitterApplication)));
}
void clsKorQam::setMeasureFdJitterApplication(KorFdJitterApplications value) {
  Let(kMeasureFdJitterApplication, value);
}

}  // namespace vel::driver::qam
