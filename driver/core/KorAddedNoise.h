#pragma once
// The noise generator of the QAM receivers (families Ax and Dx): noise added to the
// demodulated signal, switched on and off, and its carrier-to-noise ratio. The value
// check of the ratio is each family's own; the commands and the failures are these.
#include "driver/core/KorDriver.h"
#include "driver/core/KorProperty.h"
#include "driver/core/KorTypes.h"

namespace vel::driver {

// Its failures, let included, carry the query-failed number.
inline const PropertySpec kQamAddedNoise{
    .name = "MeasureCdAddNoise",
    .header = "SENS:QAM:NOISE:MODE ",
    .words = {{korOff, "OFF"}, {korOn, "ON"}},
    .query = "SENS:QAM:NOISE:MODE?",
    .replies = {{korOff, "OFF"}, {korOff, "0"}, {korOn, "ON"}, {korOn, "1"}},
    .unknownText = "Device reported an unrecognised measurement mode (%r)",
    .failNumber = kordrv::Raised(kordrv::kQueryFailed),
};

// The handler's source and wordings carry a blank after the name ("clsKorDx.
// MeasureCdAddNoiseCn ", "Let MeasureCdAddNoiseCn  failed"): callers match them as they
// are. The value check, before the handler, names the member without it. The value
// goes out with "." whatever the user's locale, after the header's blank and its own.
inline const PropertySpec kQamAddedNoiseCn{
    .name = "MeasureCdAddNoiseCn ",
    .header = "SENS:QAM:NOISE ",
    .form = NumberForm::Plain,
    .query = "SENS:QAM:NOISE?",
    .failNumber = kordrv::Raised(kordrv::kQueryFailed),
};

}  // namespace vel::driver
