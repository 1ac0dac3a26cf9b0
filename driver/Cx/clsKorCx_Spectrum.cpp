// The spectrum measurement: averaging, detector, the span and the two shoulder values.
// The span is set in Hz and goes to the receiver in MHz; nothing is kept in the driver.
#include "driver/Cx/clsKorCx.h"

#include "driver/core/KorWholeNumber.h"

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
constexpr double kSpanEdge = 4480000;
constexpr double kMinSpan = 1340000;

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
constexpr const char* kAverageHeader = "SENS:ATSC:SPEC:AVG";
constexpr const char* kAverageCountHeader = "SENS:ATSC:SPEC:AVG:COUN";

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

int16_t clsKorCx::MeasureFdSpectrumAverage() {
  int16_t intCount = 0;
  GetNumber(kMeasureFdSpectrumAverage, driver::WholeNumber16(intCount));
  return intCount;
}

// The count is checked whatever the stop request; 0 switches averaging off and leaves
// the receiver's count as it was.
void clsKorCx::setMeasureFdSpectrumAverageCount(int16_t value) {
  const auto& row = kMeasureFdSpectrumAverageCount;
  GuardMode(row);
  if (value < 0 || value > 999)
    Raise(std::string(row.name), kordrv::Raised(kordrvInvalidPropertyValue),
          "MeasureFdSpectrumAverageCount value out of range");
  Armed(row, driver::Direction::Let, [&] {
    if (value == 0) {
      SendCommand(std::string(kAverageHeader) + " OFF");
      return;
    }
    SendCommand(std::string(kAverageHeader) + " ON");
    SendCommand(std::string(kAverageCountHeader) + " " + std::to_string(value));
  });
}

// The count only while averaging is on; off (or a state word the receiver should not
// send) reads 0 without asking for the count.
int16_t clsKorCx::MeasureFdSpectrumAverageCount() {
  const auto& row = kMeasureFdSpectrumAverageCount;
  mstrPrefix = "---";
  GuardMode(row);
  int16_t intCount = 0;
  Armed(row, driver::Direction::Get, [&] {
    std::string reply;
    SendCommand(std::string(kAverageHeader) + "?", &reply, std::string("0,OFF,1,ON"));
    if (mobjPacelet.StopRequested()) return;
    const std::string state = ParseResponse(reply);
    if (state != "1" && state != "ON") return;
    SendCommand(std::string(kAverageCountHeader) + "?", &reply);
    if (mobjPacelet.StopRequested()) return;
    intCount = rt::CInt(driver::ReadNumber(ParseResponse(reply)));
  });
  return intCount;
}

KorFdSpectrumDetectors clsKorCx::MeasureFdSpectrumDetector() {
  return static_cast<KorFdSpectrumDetectors>(GetWord(kMeasureFdSpectrumDetector));
}
void clsKorCx::setMeasureFdSpectrumDetector(KorFdSpectrumDetectors value) { Let(kMeasureFdSpectrumDetector, value); }

double clsKorCx::MeasureFdSpectrumShoulderLower() { return GetNumber(kMeasureFdSpectrumShoulderLower); }
double clsKorCx::MeasureFdSpectrumShoulderUpper() { return GetNumber(kMeasureFdSpectrumShoulderUpper); }

double clsKorCx::MeasureFdSpectrumStartFreq() { return GetNumber(kMeasureFdSpectrumStartFreq) * 1000000.0; }
double clsKorCx::MeasureFdSpectrumStopFreq() { return GetNumber(kMeasureFdSpectrumStopFreq) * 1000000.0; }

// Each end is checked against the receiver's other end, read afresh (a failure of that
// read is reported as that read's own; a value that is no number is outside). While a
// stop is requested that read returns 0 and the value goes out unchecked.
void clsKorCx::setMeasureFdSpectrumStartFreq(double value) {
  const auto& row = kMeasureFdSpectrumStartFreq;
  Let(row, value / 1000000.0, {.guard = [&] {
        const double dblStop = MeasureFdSpectrumStopFreq();
        const bool blnOutside = !(value >= -kSpanEdge && value <= dblStop - kMinSpan);
        if (blnOutside && !mobjPacelet.StopRequested())
          Raise(std::string(row.name), kordrv::Raised(kordrvInvalidPropertyValue),
                "MeasureFdSpectrumStartFreq value out of range");
      }});
}

void clsKorCx::setMeasureFdSpectrumStopFreq(double value) {
  const auto& row = kMeasureFdSpectrumStopFreq;
  Let(row, value / 1000000.0, {.guard = [&] {
        const double dblStart = MeasureFdSpectrumStartFreq();
        const bool blnOutside = !(value >= dblStart + kMinSpan && value <= kSpanEdge);
        if (blnOutside && !mobjPacelet.StopRequested())
          Raise(std::string(row.name), kordrv::Raised(kordrvInvalidPropertyValue),
                "MeasureFdSpectrumStopFreq value out of range");
      }});
}

}  // namespace vel::driver::cx
