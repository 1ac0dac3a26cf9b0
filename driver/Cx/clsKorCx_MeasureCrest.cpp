// Results of the receiver's CCDF and crest-factor measurements. The crest factors are
// also kept up to date in the amplitude-distribution and envelope modes; the PAPR only
// in CCDF and envelope, and its guard holds also during a stop request.
#include "driver/Cx/clsKorCx.h"

namespace vel::driver::cx {
namespace {

using driver::PropertySpec;

const std::vector<int32_t> kCrestModes = {korADIS, korCENV, korCCDF};
const std::vector<int32_t> kPaprModes = {korCENV, korCCDF};

const PropertySpec kMeasureTdCcdfCrestFactorMargin{
    .name = "MeasureTdCcdfCrestFactorMargin",
    .query = "READ:ATSC:CREST:MARGIN?",
    .modes = kCrestModes,
    .stopFirst = true,
};

const PropertySpec kMeasureTdCcdfCrestFactorMax{
    .name = "MeasureTdCcdfCrestFactorMax",
    .query = "READ:ATSC:CREST:MAX?",
    .modes = kCrestModes,
    .stopFirst = true,
};

const PropertySpec kMeasureTdCcdfCrestFactorCurrent{
    .name = "MeasureTdCcdfCrestFactorCurrent",
    .query = "READ:ATSC:CREST:CURRENT?",
    .modes = kCrestModes,
    .stopFirst = true,
};

// The acquisition's progress in percent, polled until it reads 100.
const PropertySpec kMeasureTdCrestFactorAqu{
    .name = "MeasureTdCrestFactorAqu",
    .query = "READ:ATSC:CRES:ACQ?",
    .modes = kCrestModes,
    .stopFirst = true,
};

const PropertySpec kMeasureTdCcdfPapr{
    .name = "MeasureTdCcdfPapr",
    .query = "READ:ATSC:CCDF:PAPR?",
    .modes = kPaprModes,
    .modeGuardOnStop = true,
};

const PropertySpec kMeasureTdCcdfPaprDelta{
    .name = "MeasureTdCcdfPaprDelta",
    .query = "READ:ATSC:CCDF:PAPR:DELT?",
    .modes = kPaprModes,
    .modeGuardOnStop = true,
};

}  // namespace

double clsKorCx::MeasureTdCcdfCrestFactorMargin() { return GetNumber(kMeasureTdCcdfCrestFactorMargin); }
double clsKorCx::MeasureTdCcdfCrestFactorMax() { return GetNumber(kMeasureTdCcdfCrestFactorMax); }
double clsKorCx::MeasureTdCcdfCrestFactorCurrent() { return GetNumber(kMeasureTdCcdfCrestFactorCurrent); }

int16_t clsKorCx::MeasureTdCrestFactorAqu() { return GetPolledCount(kMeasureTdCrestFactorAqu); }

double clsKorCx::MeasureTdCcdfPapr() { return GetNumber(kMeasureTdCcdfPapr); }
double clsKorCx::MeasureTdCcdfPaprDelta() { return GetNumber(kMeasureTdCcdfPaprDelta); }

}  // namespace vel::driver::cx
