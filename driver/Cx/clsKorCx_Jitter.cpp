// The jitter application (continuous wave or noise); the jitter tables are the core's
// (KorJitterDriver), over the query the constructor names.
#include "driver/Cx/clsKorCx.h"

namespace vel::driver::cx {
namespace {

using driver::NumberForm;
using driver::PropertySpec;

// The value goes out as a bare digit after the header's blank. The read departs from the
// other reads: no stop check, so that a reply that arrived is read also during a stop, and
// a number is required (any other reply fails the read).
const PropertySpec kMeasureFdJitterApplication{
    .name = "MeasureFdJitterApplication",
    .header = "SENS:ATSC:JITT:APPL ",
    .form = NumberForm::General,
    .min = korFdJitterCW,
    .max = korFdJitterNoise,
    .invalid = "MeasureFdJitterApplication value out of range",
    .query = "SENS:ATSC:JITT:APPL?",
    .conversion = driver::Conversion::Int32,
    .stopEndsGet = false,
};

}  // namespace

void clsKorCx::setMeasureFdJitterApplication(KorFdJitterApplications value) {
  Let(kMeasureFdJitterApplication, value);
}

KorFdJitterApplications clsKorCx::MeasureFdJitterApplication() {
  return static_cast<KorFdJitterApplications>(static_cast<int32_t>(GetNumber(kMeasureFdJitterApplication)));
}

}  // namespace vel::driver::cx
