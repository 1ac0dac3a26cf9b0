// The jitter application (continuous wave or noise); the jitter tables are the core's
// (KorJitterDriver), over the query the constructor names.
#include "driver/Cx/clsKorCx.h"

#include "platform/runtime/Runtime.h"

namespace vel::driver::cx {
namespace {

using driver::NumberForm;
using driver::PropertySpec;

// The value goes out as a bare digit after the header's blank.
const PropertySpec kMeasureFdJitterApplication{
    .name = "MeasureFdJitterApplication",
    .header = "SENS:ATSC:JITT:APPL ",
    .form = NumberForm::General,
    .min = korFdJitterCW,
    .max = korFdJitterNoise,
    .invalid = "MeasureFdJitterApplication value out of range",
    .query = "SENS:ATSC:JITT:APPL?",
};

}  // namespace

void clsKorCx::setMeasureFdJitterApplication(KorFdJitterApplications value) {
  Let(kMeasureFdJitterApplication, value);
}

// Departs from the other reads: no stop check, so that a reply that arrived is read
// also during a stop, and a number is required (any other reply fails the read).
KorFdJitterApplications clsKorCx::MeasureFdJitterApplication() {
  const auto& row = kMeasureFdJitterApplication;
  mstrPrefix = "---";
  int32_t lngValue = 0;
  Armed(row, driver::Direction::Get, [&] {
    std::string reply;
    SendCommand(std::string(row.query), &reply);
    lngValue = rt::CLng(rt::CDbl(ParseResponse(reply)));
  });
  return static_cast<KorFdJitterApplications>(lngValue);
}

}  // namespace vel::driver::cx
