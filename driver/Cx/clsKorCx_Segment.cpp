// Segment errors (normal measurement mode) and the pilot-value measurements, which need
// their own mode and an equaliser that is not frozen.
#include "driver/Cx/clsKorCx.h"

#include "driver/core/KorWholeNumber.h"

namespace vel::driver::cx {
namespace {

using driver::PropertySpec;

// A ratio of the bit error ratio's form: the ratio and its count ("1.5E-06 (10/10)").
const PropertySpec kMeasureSegErrRatio{
    .name = "MeasureSegErrRatio",
    .query = "READ:ATSC:SEGMENT:ERROR:RATIO?",
    .conversion = driver::Conversion::Ber,
    .modes = {korNORM},
};

const PropertySpec kMeasureSegErrPerSec{
    .name = "MeasureSegErrPerSec",
    .query = "READ:ATSC:SEGMENT:ERROR?",
    .modes = {korNORM},
};

const PropertySpec kMeasureVsbPvPilotValue{
    .name = "MeasureVsbPvPilotValue",
    .query = "READ:ATSC:PVALUE?",
    .modes = {korPV},
    .stopFirst = true,
};

const PropertySpec kMeasureVsbPvAmplErr{
    .name = "MeasureVsbPvAmplErr",
    .query = "READ:ATSC:PERROR?",
    .modes = {korPV},
    .stopFirst = true,
};

const PropertySpec kMeasureVsbPvSigPilotRatio{
    .name = "MeasureVsbPvSigPilotRatio",
    .query = "READ:ATSC:SIGNAL:PILOT?",
    .modes = {korPV},
    .stopFirst = true,
};

}  // namespace

double clsKorCx::MeasureSegErrRatio() { return GetNumber(kMeasureSegErrRatio); }

int32_t clsKorCx::MeasureSegErrPerSec() {
  int32_t lngCount = 0;
  GetNumber(kMeasureSegErrPerSec, driver::WholeNumber32(lngCount));
  return lngCount;
}

// A frozen equaliser holds the pilot still, so the receiver's pilot figures mean
// nothing then. The equaliser is asked every time, also while a stop is requested.
double clsKorCx::PilotValueRead(const driver::PropertySpec& row) {
  return GetNumber(row, {.guard = [&] {
                     const bool blnStop = mobjPacelet.StopRequested();
                     if (SpecFuncEqualizer() == korEqualizerFreeze && !blnStop)
                       Raise(std::string(row.name), kordrv::Raised(kordrvBadEqualiserMode),
                             "Wrong equaliser mode selected");
                   }});
}

double clsKorCx::MeasureVsbPvPilotValue() { return PilotValueRead(kMeasureVsbPvPilotValue); }
double clsKorCx::MeasureVsbPvAmplErr() { return PilotValueRead(kMeasureVsbPvAmplErr); }
double clsKorCx::MeasureVsbPvSigPilotRatio() { return PilotValueRead(kMeasureVsbPvSigPilotRatio); }

}  // namespace vel::driver::cx
